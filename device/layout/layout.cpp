/*
 * Integer arithmetic that places a screen's picture in an area. wholescale finds the factor,
 * fittedplace and wholescaleplace turn a width into a centred rectangle, and fillingplace picks
 * between those two; sharpscale afterwards needs only the resulting width. Divisions truncate, and
 * all four numbers of the shape serve as divisors, so none may be zero.
 */
#include "device/layout/layout.h"

#include <cstdlib>

int shapeheight(int picturewidth, const screenshape& shape) {
    return picturewidth * shape.displayheight / shape.displaywidth;
}

int shapewidth(int pictureheight, const screenshape& shape) {
    return pictureheight * shape.displaywidth / shape.displayheight;
}

int wholescale(int areawidth, int areaheight, const screenshape& shape) {
    int widthscale = areawidth / shape.width;
    int heightscale = areaheight / shapeheight(shape.width, shape);
    return widthscale < heightscale ? widthscale : heightscale;
}

static pictureplace centred(int areawidth, int areaheight, int width, int height) {
    return {(areawidth - width) / 2, (areaheight - height) / 2, width, height};
}

pictureplace fittedplace(int areawidth, int areaheight, const screenshape& shape) {
    int width = areawidth;
    // The width rules unless its height would not fit: in 1920 x 1080 a 4:3 picture would need
    // 1440 rows, so the height rules and the width becomes 1440.
    if (shapeheight(width, shape) > areaheight) {
        width = shapewidth(areaheight, shape);
    }
    width = width < 1 ? 1 : width;
    int height = shapeheight(width, shape);
    return centred(areawidth, areaheight, width, height < 1 ? 1 : height);
}

// Whole rows per screen row, when that is within a twentieth of the shape's height and fits.
static int wholerows(int picturewidth, const screenshape& shape, int limit) {
    int ideal = shapeheight(picturewidth, shape);
    int factor = (ideal + shape.height / 2) / shape.height;
    int rows = factor * shape.height;
    // For 640 x 200 shown 1280 wide the ideal is 960; five rows each give 1000, and 40 * 20 = 800
    // passes. With 350 screen rows, 1050 is 90 off, so 960 stays.
    if (factor >= 1 && rows <= limit && std::abs(rows - ideal) * 20 <= ideal) {
        return rows;
    }
    return ideal;
}

pictureplace wholescaleplace(int areawidth, int areaheight, const screenshape& shape) {
    int factor = wholescale(areawidth, areaheight, shape);
    if (factor < 1) {
        return fittedplace(areawidth, areaheight, shape);
    }
    int width = factor * shape.width;
    return centred(areawidth, areaheight, width, wholerows(width, shape, areaheight));
}

pictureplace fillingplace(int areawidth, int areaheight, const screenshape& shape) {
    pictureplace whole = wholescaleplace(areawidth, areaheight, shape);
    pictureplace fitted = fittedplace(areawidth, areaheight, shape);
    // A 640 picture where 1200 would fit gives 3200 against 4800: fitted.
    return whole.width * 5 >= fitted.width * 4 ? whole : fitted;
}

int sharpscale(const pictureplace& place, const screenshape& shape) {
    if (place.width % shape.width == 0 || place.width < shape.width) {
        return 0;
    }
    return place.width / shape.width + 1;
}
