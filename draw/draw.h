#pragma once

#include <cstdint>

#include "device/keys/pointer.h"
#include "surface/extended.h"
#include "surface/surface.h"

// Drawing parameters, alive for the whole run. The programs give them their start values
// (ulines = vlines = 35, curvestep = 0.09) before anything reads them.
extended& ulines();
extended& vlines();
extended& curvestep();
int16_t& surfacecolor();  // 1 (blue) at program load
int16_t& pointcolor();    // 12 (light red) at program load
// Every drawing parameter back to its value at program load, for many starts in one process.
void resetdrawingparameters();

// Renderers: all take the surface as three surface functions and a parameter rectangle,
// and draw in the colour current when called (shadesurface passes its own colours).
void meshsurface(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended ustart,
                 extended uend, extended vstart, extended vend);
void dotsurface(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended ustart,
                extended uend, extended vstart, extended vend);
void shadesurface(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended ustart,
                  extended uend, extended vstart, extended vend, int16_t frontcolor,
                  int16_t backcolor, int16_t passes);
void cellsurface(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended ustart,
                 extended uend, extended vstart, extended vend);

// Where the wireframe's curves lie across [start, end] split into `lines` intervals: start,
// then each spacing added to the one before, while within half a spacing of the end (the
// tolerance keeps the curve at the far end when rounding leaves the sum just past it). A
// spacing too small to move the parameter gives the first place only. The mesh files take
// their grid from here too, so that they hold the surface as the wireframe draws it.
template <typename visit>
void forcurveplaces(extended start, extended end, extended lines, visit&& visitor) {
    const extended spacing = (end - start) / lines;
    for (extended p = start; p <= end + spacing / 2; p = p + spacing) {
        visitor(p);
        if (!(p + spacing > p)) {
            break;
        }
    }
}

void plotpoint(extended x, extended y, extended z);
void plotpointcolor(extended x, extended y, extended z, int16_t color);

// Overlays.
void drawaxes(int16_t length, int16_t color);
void markpoint(extended x, extended y, extended z, int16_t color);
void markcontrolnet(const controlnettype& net, int16_t m, int16_t n);
int16_t numbercontrolnet(const controlnettype& net, int16_t m, int16_t n);
// Where markcontrolnet puts the centre pixel of each point's marker, in its order (the
// numbers' order too): the places a pointer takes the points by. At most the first nine.
pointermarkers markerplaces(const controlnettype& net, int16_t m, int16_t n);
