#include "device/graphics.h"
#include "draw/draw.h"
#include "view/view.h"

// The cell mesh joins the surface points at the corners of ulines x vlines parameter cells
// with straight edges. It walks backwards from (uend, vend), and at every corner draws the
// edges to the neighbours at larger u and larger v, both already visited.

static pixel corner(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended u,
                    extended v) {
    extended z = fz(u, v);
    extended y = fy(u, v);
    extended x = fx(u, v);
    return projectpixel(x, y, z);
}

static void edge(pixel from, pixel to) {
    line(from.x, from.y, to.x, to.y);
}

// The walk goes backwards: a spacing that is not positive, or too small to change the
// parameter, would never reach the start of the range, and the loop stops after its first
// corner instead of hanging. Spacings that the programs pass always do.
static bool retreats(extended parameter, extended spacing) {
    return parameter - spacing < parameter;
}

// The first sample repeats the start corner, so the edge u = uend begins with a line of zero
// length there.
static void lastcolumn(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended uend,
                       extended vstart, extended vend) {
    const extended dv = (vend - vstart) / vlines();
    pixel previous = corner(fx, fy, fz, uend, vend);
    for (extended v = vend; v >= vstart; v = v - dv) {
        pixel current = corner(fx, fy, fz, uend, v);
        edge(current, previous);
        previous = current;
        if (!retreats(v, dv)) {
            break;
        }
    }
}

// The first corner of a column lies on the edge v = vend, which has no neighbour at larger v:
// only its edge along u is drawn, so nothing beyond the range is ever sampled. The neighbours
// are formed from the accumulated parameters, not taken from their own visits.
static void column(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended u,
                   extended du, extended vstart, extended vend) {
    const extended dv = (vend - vstart) / vlines();
    for (extended v = vend; v >= vstart; v = v - dv) {
        if (v == vend) {
            pixel a = corner(fx, fy, fz, u + du, vend);
            pixel c = corner(fx, fy, fz, u, vend);
            edge(a, c);
        } else {
            pixel a = corner(fx, fy, fz, u + du, v);
            pixel b = corner(fx, fy, fz, u, v + dv);
            pixel c = corner(fx, fy, fz, u, v);
            edge(a, c);
            edge(b, c);
        }
        if (!retreats(v, dv)) {
            break;
        }
    }
}

// Extended precision matters for the loop ends: 35 subtractions of 1/35 from 1 leave a tiny
// positive remainder, so the row at vstart and the column at ustart are still drawn.
void cellsurface(surfacefunction fx, surfacefunction fy, surfacefunction fz, extended ustart,
                 extended uend, extended vstart, extended vend) {
    lastcolumn(fx, fy, fz, uend, vstart, vend);
    const extended du = (uend - ustart) / ulines();
    for (extended u = uend - du; u >= ustart; u = u - du) {
        column(fx, fy, fz, u, du, vstart, vend);
        if (!retreats(u, du)) {
            break;
        }
    }
}
