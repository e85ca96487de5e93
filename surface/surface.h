#pragma once

#include <cstdint>

#include "surface/evaluation.h"
#include "surface/extended.h"

// The Bezier patch and its evaluation. The net has a fixed capacity of 10 x 10 points; the
// degrees select the (degreeu + 1) x (degreev + 1) points in use (2 and 2 in the viewer).

typedef pointof<extended> controlpoint;

// A surface function gives one world coordinate of a surface point at (u, v).
typedef extended (*surfacefunction)(extended u, extended v);

typedef controlpoint controlnettype[netsize][netsize];

// The system's own net and degrees, alive for the whole run.
controlnettype& controlnet();
int16_t& degreeu();
int16_t& degreev();
// The net and degrees back to their values at program load (all zero), for tests and
// fuzzers that run many starts in one process.
void resetsurface();

extern const extended zeroeps;     // 0.001 as a double, widened
extern const extended normalstep;  // 1e-6 as a double, widened

extended binomial(int16_t n, int16_t k);
extended power(extended x, extended y);
extended bernstein(int16_t i, int16_t n, extended t);

extended patchx(const controlnettype& net, int16_t m, int16_t n, extended u, extended v);
extended patchy(const controlnettype& net, int16_t m, int16_t n, extended u, extended v);
extended patchz(const controlnettype& net, int16_t m, int16_t n, extended u, extended v);

// The patch of controlnet() with degreeu() and degreev(), read afresh at every call.
extended surfx(extended u, extended v);
extended surfy(extended u, extended v);
extended surfz(extended u, extended v);

// Central-difference normal estimate (not normalised); 1 when its length is at least
// normalstep, else 0. The components are written in either case.
int16_t surfnormal(extended* nx, extended* ny, extended* nz, surfacefunction fx, surfacefunction fy,
                   surfacefunction fz, extended u, extended v);
