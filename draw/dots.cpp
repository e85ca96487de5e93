#include "device/graphics.h"
#include "draw/draw.h"
#include "view/view.h"

// The dot renderers sample the surface along the wireframe's rows and columns but set single
// pixels instead of joining the samples with lines.

void plotpoint(extended x, extended y, extended z) {
    pixel p = projectpixel(x, y, z);
    putpixel(p.x, p.y, getcolor());
}

void plotpointcolor(extended x, extended y, extended z, int16_t color) {
    pixel p = projectpixel(x, y, z);
    putpixel(p.x, p.y, color);
}

// The coordinates are asked for z first, then y, then x, as every renderer of this module
// does; surface functions that count or record their calls see that order.
static void dot(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended u,
                extended v) {
    extended z = fz(u, v);
    extended y = fy(u, v);
    extended x = fx(u, v);
    plotpoint(x, y, z);
}

static int16_t shadecolor(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended u,
                          extended v, int16_t frontcolor, int16_t backcolor) {
    extended nx = 0;
    extended ny = 0;
    extended nz = 0;
    // The validity flag is of no use here: a zero normal faces neither way and counts as front.
    surfnormal(&nx, &ny, &nz, fx, fy, fz, u, v);
    const vector3& eye = viewdir();
    extended facing = (eye.x * nx + eye.y * ny) + eye.z * nz;
    return facing < 0 ? backcolor : frontcolor;
}

static void shadeddot(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended u,
                      extended v, int16_t frontcolor, int16_t backcolor) {
    int16_t color = shadecolor(fx, fy, fz, u, v, frontcolor, backcolor);
    extended z = fz(u, v);
    extended y = fy(u, v);
    extended x = fx(u, v);
    plotpointcolor(x, y, z, color);
}

// A step that is not positive, or too small to change the parameter, would never reach the
// end of the range: the loop stops after its first dot instead of hanging. Steps that the
// programs pass always advance, so this changes no picture.
static bool advances(extended parameter, extended step) {
    return parameter + step > parameter;
}

static void rowofdots(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended ustart,
                      extended uend, extended v) {
    for (extended u = ustart; u <= uend; u = u + curvestep()) {
        dot(fx, fy, fz, u, v);
        if (!advances(u, curvestep())) {
            break;
        }
    }
}

static void columnofdots(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended u,
                         extended vstart, extended vend) {
    for (extended v = vstart; v <= vend; v = v + curvestep()) {
        dot(fx, fy, fz, u, v);
        if (!advances(v, curvestep())) {
            break;
        }
    }
}

// The loops compare with the range end without tolerance and accumulate by addition, so a row
// stops at its last step short of uend; the closing row and column supply the far edges.
void dotsurface(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended ustart,
                extended uend, extended vstart, extended vend) {
    const extended dv = (vend - vstart) / vlines();
    for (extended v = vstart; v <= vend; v = v + dv) {
        rowofdots(fx, fy, fz, ustart, uend, v);
        if (!advances(v, dv)) {
            break;
        }
    }
    rowofdots(fx, fy, fz, ustart, uend, vend);
    const extended du = (uend - ustart) / ulines();
    for (extended u = ustart; u <= uend; u = u + du) {
        columnofdots(fx, fy, fz, u, vstart, vend);
        if (!advances(u, du)) {
            break;
        }
    }
    columnofdots(fx, fy, fz, uend, vstart, vend);
}

static void rowofshadeddots(surfacefunction fx, surfacefunction fy, surfacefunction fz,
                            extended ustart, extended uend, extended v, int16_t frontcolor,
                            int16_t backcolor) {
    for (extended u = ustart; u <= uend; u = u + curvestep()) {
        shadeddot(fx, fy, fz, u, v, frontcolor, backcolor);
        if (!advances(u, curvestep())) {
            break;
        }
    }
}

static void columnofshadeddots(surfacefunction fx, surfacefunction fy, surfacefunction fz,
                               extended u, extended vstart, extended vend, int16_t frontcolor,
                               int16_t backcolor) {
    for (extended v = vstart; v <= vend; v = v + curvestep()) {
        shadeddot(fx, fy, fz, u, v, frontcolor, backcolor);
        if (!advances(v, curvestep())) {
            break;
        }
    }
}

// passes > 0 draws the rows only, passes < 0 the columns only, 0 both. There is no closing
// row or column here: the far edges appear only where the accumulated parameter lands.
void shadesurface(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended ustart,
                  extended uend, extended vstart, extended vend, int16_t frontcolor,
                  int16_t backcolor, int16_t passes) {
    if (passes >= 0) {
        const extended dv = (vend - vstart) / vlines();
        for (extended v = vstart; v <= vend; v = v + dv) {
            rowofshadeddots(fx, fy, fz, ustart, uend, v, frontcolor, backcolor);
            if (!advances(v, dv)) {
                break;
            }
        }
    }
    if (passes <= 0) {
        const extended du = (uend - ustart) / ulines();
        for (extended u = ustart; u <= uend; u = u + du) {
            columnofshadeddots(fx, fy, fz, u, vstart, vend, frontcolor, backcolor);
            if (!advances(u, du)) {
                break;
            }
        }
    }
}
