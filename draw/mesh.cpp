#include "device/graphics.h"
#include "draw/draw.h"
#include "view/view.h"

// The wireframe: curves of constant v first, then curves of constant u. Every curve is a
// polyline through samples taken every curvestep along it, closed off exactly at the end of
// its range, so the picture ends at the patch border whatever the step.

struct surfacefunctions {
    surfacefunction fx, fy, fz;
};

// x, y and z are evaluated in this order; the projection and the pixel mapping follow.
static pixel samplepixel(const surfacefunctions& surface, extended u, extended v) {
    extended x = surface.fx(u, v);
    extended y = surface.fy(u, v);
    extended z = surface.fz(u, v);
    return projectpixel(x, y, z);
}

// The segment is drawn from the new sample back to the previous one.
static pixel drawsegment(const surfacefunctions& surface, extended u, extended v, pixel previous) {
    pixel next = samplepixel(surface, u, v);
    line(next.x, next.y, previous.x, previous.y);
    return next;
}

// A step that is not positive, or too small to change the parameter, would never reach the
// end of the range: the loop stops after its first sample instead of hanging.
static bool advances(extended parameter, extended step) {
    return parameter + step > parameter;
}

// The first stepped sample repeats the start sample, so a curve begins with a one-pixel line.
// The parameter accumulates curvestep; the closing segment reaches the end exactly.
static void drawcurveofconstantv(const surfacefunctions& surface, extended ustart, extended uend,
                                 extended v) {
    pixel previous = samplepixel(surface, ustart, v);
    for (extended u = ustart; u <= uend; u = u + curvestep()) {
        previous = drawsegment(surface, u, v, previous);
        if (!advances(u, curvestep())) {
            break;
        }
    }
    drawsegment(surface, uend, v, previous);
}

static void drawcurveofconstantu(const surfacefunctions& surface, extended u, extended vstart,
                                 extended vend) {
    pixel previous = samplepixel(surface, u, vstart);
    for (extended v = vstart; v <= vend; v = v + curvestep()) {
        previous = drawsegment(surface, u, v, previous);
        if (!advances(v, curvestep())) {
            break;
        }
    }
    drawsegment(surface, u, vend, previous);
}

void meshsurface(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended ustart,
                 extended uend, extended vstart, extended vend) {
    const surfacefunctions surface = {fx, fy, fz};
    forcurveplaces(vstart, vend, vlines(),
                   [&](extended v) { drawcurveofconstantv(surface, ustart, uend, v); });
    forcurveplaces(ustart, uend, ulines(),
                   [&](extended u) { drawcurveofconstantu(surface, u, vstart, vend); });
}
