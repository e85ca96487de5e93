#pragma once

#include <cstdint>
#include <vector>

#include "device/terminal/cells.h"

// Where a frame shown as real pixels stands on a terminal of termcolumns x termrows cells
// of cellwidth x cellheight pixels: the screen's width and a 4:3 height, magnified by the
// largest whole factor that fits and keeps both sides within largestside pixels, centred.
// The area holds the cells it covers, the offsets where it starts in its first cell. A
// scale of 0 (an empty place): the frame does not fit at its own size.
struct imageplace {
    cellarea area;
    int offsetx, offsety;
    int width, height;
    int scale;
};
imageplace fitimage(int termcolumns, int termrows, int cellwidth, int cellheight, int screenwidth,
                    int aspectwidth, int aspectheight, int largestside);
// For a frame that does not fit at its own size: the largest image of the display's shape
// that fits, smaller than the frame (scale 0, width and height set); an empty place where
// not even that fits. Such an image is a view of the frame, reduced; the frame is the same.
imageplace fitimagereduced(int termcolumns, int termrows, int cellwidth, int cellheight,
                           int aspectwidth, int aspectheight, int largestside);

// The frame's width x height colour numbers as an image of imagewidth x imageheight: each
// pixel repeated where the image is larger; where it is smaller, each pixel of the image the
// colour, among the lit (not black) pixels under it, that is rarest in the whole frame, so
// that a line one pixel wide and the markers drawn over the surface stay; black where none
// is lit.
void scaleframe(const uint8_t* pixels, int width, int height, int imagewidth, int imageheight,
                std::vector<uint8_t>* image);
