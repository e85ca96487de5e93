#pragma once

#include <cstdint>

#include "surface/extended.h"

// The central projection and the pixel mapping rule, written once for a number type with the
// extended real's operations: the programs take them on `extended` with their own view
// (view.h), and a benchmark on the x87's long double and on softextended side by side.

template <typename real>
struct vectorof {
    real x, y, z;
};

// What a projection reads: the plane's normal (changed by the arrow keys) and constant, the
// eye, the plane's origin and the screen axes from the set-up.
template <typename real>
struct projectionof {
    vectorof<real> normal, eye, origin, right, up;
    real planeconst;
};

template <typename real>
void projectof(const projectionof<real>& view, real x, real y, real z, real* h, real* v) {
    const vectorof<real>& n = view.normal;
    const vectorof<real>& f = view.eye;
    const vectorof<real>& p0 = view.origin;
    real num = ((n.x * x + n.y * y) + n.z * z) + view.planeconst;
    real den = ((n.x * f.x + n.y * f.y) + n.z * f.z) + view.planeconst;
    real t = 1 / (1 - num / den);
    real xp = (x - f.x) * t + f.x;
    real yp = (y - f.y) * t + f.y;
    real zp = (z - f.z) * t + f.z;
    const vectorof<real>& r = view.right;
    const vectorof<real>& u = view.up;
    *h = ((xp - p0.x) * r.x + (yp - p0.y) * r.y) + (zp - p0.z) * r.z;
    *v = ((xp - p0.x) * u.x + (yp - p0.y) * u.y) + (zp - p0.z) * u.z;
}

struct pixel {
    int16_t x, y;
};

// What a non-finite position (a point on the eye's own plane) is drawn at: far off every
// screen, so the device clips whatever is drawn to it.
const int16_t nonfinitecoordinate = -32768;

// Truncates toward zero and keeps the low 16 bits as a signed coordinate, for any finite
// value however large.
template <typename real>
int16_t pixelcoordinateof(real value) {
    int16_t low = 0;
    if (!lowsixteenbits(value, &low)) {
        return nonfinitecoordinate;
    }
    return low;
}

// The unrounded pixel position of a view-plane point (h, v).
template <typename real>
real screenxof(real h, real scale, real centerx) {
    return h * scale + centerx;
}
template <typename real>
real screenyof(real v, real scale, real centery) {
    return centery - v * scale;
}

template <typename real>
pixel mappixelof(real h, real v, real scale, real centerx, real centery) {
    pixel p;
    p.x = pixelcoordinateof(screenxof(h, scale, centerx));
    p.y = pixelcoordinateof(screenyof(v, scale, centery));
    return p;
}
