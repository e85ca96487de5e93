// Where a frame shown as real pixels stands: magnified by a whole factor, so that every
// line of the screen is equally wide, and centred on the terminal.

#include "device/terminal/imagefit.h"

imageplace fitimage(int termcolumns, int termrows, int cellwidth, int cellheight, int screenwidth,
                    int aspectwidth, int aspectheight, int largestside) {
    imageplace place = {};
    if (termcolumns < 1 || termrows < 1 || cellwidth < 1 || cellheight < 1 || screenwidth < 1) {
        return place;
    }
    // Every adapter mode fills a screen of the same width and a 4:3 shape.
    int64_t displaywidth = screenwidth;
    int64_t displayheight = displaywidth * aspectheight / aspectwidth;
    int64_t roomwidth = int64_t(termcolumns) * cellwidth;
    int64_t roomheight = int64_t(termrows) * cellheight;
    int64_t scale = roomwidth / displaywidth;
    scale = roomheight / displayheight < scale ? roomheight / displayheight : scale;
    while (scale > 0 &&
           (displaywidth * scale > largestside || displayheight * scale > largestside)) {
        scale--;
    }
    if (scale < 1) {
        return place;
    }
    place.scale = static_cast<int>(scale);
    place.width = static_cast<int>(displaywidth * scale);
    place.height = static_cast<int>(displayheight * scale);
    int64_t left = (roomwidth - place.width) / 2, top = (roomheight - place.height) / 2;
    place.area.left = static_cast<int>(left / cellwidth);
    place.area.top = static_cast<int>(top / cellheight);
    place.offsetx = static_cast<int>(left % cellwidth);
    place.offsety = static_cast<int>(top % cellheight);
    place.area.columns =
        static_cast<int>((place.offsetx + place.width + cellwidth - 1) / cellwidth);
    place.area.rows =
        static_cast<int>((place.offsety + place.height + cellheight - 1) / cellheight);
    return place;
}
