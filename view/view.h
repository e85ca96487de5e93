#pragma once

#include <cstdint>

#include "surface/extended.h"
#include "view/projection.h"

// The fixed central projection of the viewer and the pixel mapping rule.

typedef vectorof<extended> vector3;

// View state, alive for the whole run. setupview() writes the fixed part once; the key loop
// changes planenormal().x, planenormal().y and scale(), and sets centerx(), centery().
vector3& viewdir();
extended eyedistance();
extended planefactor();
vector3& planenormal();
vector3& eyepoint();
vector3& planeorigin();
extended& planeconst();
vector3& screenup();
vector3& screenright();
extended& scale();
extended& centerx();
extended& centery();

// Puts every view quantity back to its value at program load (viewdir (3, 1, 0.5), the rest
// zero). The programs never need it; tests and benchmarks that run many starts do.
void resetview();

void setupview();
void project(extended x, extended y, extended z, extended* h, extended* v);

// The pixel mapping rule. screenx/screeny give the unrounded pixel position of a
// view-plane point; pixelcoordinate truncates toward zero and keeps the low 16 bits.
extended screenx(extended h);
extended screeny(extended v);
int16_t pixelcoordinate(extended value);

pixel mappixel(extended h, extended v);
// A world point projected, then mapped to its pixel: what every renderer and overlay draws at.
pixel projectpixel(extended x, extended y, extended z);
