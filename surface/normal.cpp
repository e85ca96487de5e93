#include <cmath>

#include "surface/surface.h"

const extended normalstep = extended(1e-6);

// Central difference of one coordinate; 2h is formed first and then divides the difference.
static extended difference(extended plus, extended minus, extended h) {
    return (plus - minus) / (2 * h);
}

// The surface is sampled blind, so near the edge of the parameter square one sample of a
// pair falls outside it (where the patch is the origin) and that jump dominates the estimate.
int16_t surfnormal(extended* nx, extended* ny, extended* nz, surfacefunction fx, surfacefunction fy,
                   surfacefunction fz, extended u, extended v) {
    extended h = normalstep;
    extended xuplus = fx(u + h, v);
    extended xuminus = fx(u - h, v);
    extended yuplus = fy(u + h, v);
    extended yuminus = fy(u - h, v);
    extended zuplus = fz(u + h, v);
    extended zuminus = fz(u - h, v);
    extended xvplus = fx(u, v + h);
    extended xvminus = fx(u, v - h);
    extended yvplus = fy(u, v + h);
    extended yvminus = fy(u, v - h);
    extended zvplus = fz(u, v + h);
    extended zvminus = fz(u, v - h);

    extended xu = difference(xuplus, xuminus, h);
    extended yu = difference(yuplus, yuminus, h);
    extended zu = difference(zuplus, zuminus, h);
    extended xv = difference(xvplus, xvminus, h);
    extended yv = difference(yvplus, yvminus, h);
    extended zv = difference(zvplus, zvminus, h);

    // Right-handed from the u direction to the v direction; left unnormalised.
    *nx = yu * zv - zu * yv;
    *ny = zu * xv - xu * zv;
    *nz = xu * yv - yu * xv;

    extended length = extended(std::sqrt(double((*nx * *nx + *ny * *ny) + *nz * *nz)));
    return length >= h ? 1 : 0;
}
