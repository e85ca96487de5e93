// The layout: where the picture stands in a window of any size, 4:3 for every adapter.

#include <cstdint>
#include <cstdlib>

#include "device/window/parts.h"

int fourthirdsheight(int width) {
    return width * 3 / 4;
}

static int verticalrows(int picturewidth, int16_t height, int limit) {
    int ideal = fourthirdsheight(picturewidth);
    int factor = (ideal + height / 2) / height;
    int rows = factor * height;
    if (factor >= 1 && rows <= limit && std::abs(rows - ideal) * 20 <= ideal) {
        return rows;
    }
    return ideal;
}

pictureplace placepicture(int windowwidth, int windowheight, int16_t width, int16_t height) {
    int widthscale = windowwidth / width;
    int heightscale = windowheight / fourthirdsheight(width);
    int factor = widthscale < heightscale ? widthscale : heightscale;
    pictureplace place;
    if (factor >= 1) {
        place.width = factor * width;
        place.height = verticalrows(place.width, height, windowheight);
    } else {
        place.width = windowwidth;
        if (fourthirdsheight(windowwidth) > windowheight) {
            place.width = windowheight * 4 / 3;
        }
        if (place.width < 1) {
            place.width = 1;
        }
        place.height = fourthirdsheight(place.width) < 1 ? 1 : fourthirdsheight(place.width);
    }
    place.x = (windowwidth - place.width) / 2;
    place.y = (windowheight - place.height) / 2;
    return place;
}

int startscale(int desktopwidth, int desktopheight, int16_t width) {
    int widthscale = desktopwidth / width;
    int heightscale = desktopheight / fourthirdsheight(width);
    int factor = widthscale < heightscale ? widthscale : heightscale;
    return factor < 1 ? 1 : factor;
}
