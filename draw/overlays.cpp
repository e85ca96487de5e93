#include <cstdio>

#include "device/graphics.h"
#include "draw/draw.h"
#include "view/view.h"

// What the viewer draws over the wireframe: the axes, the control-point markers and, on
// request, the point numbers with the hint that tells how to move a point.

static const char numberhint[] =
    " \x10 Pressione Ctrl-Fn (\x19) ou Alt-Fn (\x18) para mover o ponto de controle n";

// The axis lines take the given colour; the letters take the colour found in force, which is
// in force again on return.
void drawaxes(int16_t length, int16_t color) {
    const int16_t previouscolor = getcolor();
    setcolor(color);
    const extended end = length;
    const pixel origin = projectpixel(0, 0, 0);
    const pixel xend = projectpixel(end, 0, 0);
    line(origin.x, origin.y, xend.x, xend.y);
    const pixel yend = projectpixel(0, end, 0);
    line(origin.x, origin.y, yend.x, yend.y);
    const pixel zend = projectpixel(0, 0, end);
    line(origin.x, origin.y, zend.x, zend.y);
    setcolor(previouscolor);
    outtextxy(xend.x, xend.y, "x");
    outtextxy(yend.x, yend.y, "y");
    outtextxy(zend.x, zend.y, "z");
}

// An X of five pixels. The offsets are added to the unrounded position and each sum is
// truncated on its own, so near the top and left borders the arms fold onto the point.
void markpoint(extended x, extended y, extended z, int16_t color) {
    extended h, w;
    project(x, y, z, &h, &w);
    const extended column = screenx(h);
    const extended row = screeny(w);
    putpixel(pixelcoordinate(column), pixelcoordinate(row), color);
    putpixel(pixelcoordinate(column + 1), pixelcoordinate(row + 1), color);
    putpixel(pixelcoordinate(column + 1), pixelcoordinate(row - 1), color);
    putpixel(pixelcoordinate(column - 1), pixelcoordinate(row + 1), color);
    putpixel(pixelcoordinate(column - 1), pixelcoordinate(row - 1), color);
}

// pointcolor is read afresh for every point.
void markcontrolnet(const controlnettype& net, int16_t m, int16_t n) {
    for (int16_t i = 0; i <= m; i++) {
        for (int16_t j = 0; j <= n; j++) {
            markpoint(net[i][j].x, net[i][j].y, net[i][j].z, pointcolor());
        }
    }
}

// A marker's centre is the point's own pixel: markpoint truncates the unrounded position
// as the pixel mapping does.
pointermarkers markerplaces(const controlnettype& net, int16_t m, int16_t n) {
    pointermarkers places;
    for (int16_t i = 0; i <= m; i++) {
        for (int16_t j = 0; j <= n && places.count < pointermarkercount; j++) {
            const pixel centre = projectpixel(net[i][j].x, net[i][j].y, net[i][j].z);
            places.x[places.count] = centre.x;
            places.y[places.count] = centre.y;
            places.count++;
        }
    }
    return places;
}

// The points are numbered row by row, the order in which Ctrl-Fn and Alt-Fn address them.
// The hint stands three text lines above the bottom edge. Always 0, so that the caller's
// flag shows the numbers for one frame only.
int16_t numbercontrolnet(const controlnettype& net, int16_t m, int16_t n) {
    int16_t k = 0;
    for (int16_t i = 0; i <= m; i++) {
        for (int16_t j = 0; j <= n; j++) {
            k++;
            const pixel position = projectpixel(net[i][j].x, net[i][j].y, net[i][j].z);
            char number[10];
            std::snprintf(number, sizeof number, "%d", k);
            outtextxy(position.x, position.y, number);
        }
    }
    const int16_t hintrow = static_cast<int16_t>(getmaxy() - 3 * textheight("["));
    outtextxy(1, hintrow, numberhint);
    return 0;
}
