// Where a frame shown as real pixels stands: magnified by a whole factor, so that every
// line of the screen is equally wide, and centred on the terminal.

#include "device/terminal/imagefit.h"

#include <algorithm>

// The image of width x height pixels centred in the room of the terminal's cells.
static imageplace centred(int64_t roomwidth, int64_t roomheight, int cellwidth, int cellheight,
                          int64_t width, int64_t height, int scale) {
    imageplace place = {};
    place.scale = scale;
    place.width = static_cast<int>(width);
    place.height = static_cast<int>(height);
    int64_t left = (roomwidth - width) / 2, top = (roomheight - height) / 2;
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
    return centred(roomwidth, roomheight, cellwidth, cellheight, displaywidth * scale,
                   displayheight * scale, static_cast<int>(scale));
}

imageplace fitimagereduced(int termcolumns, int termrows, int cellwidth, int cellheight,
                           int aspectwidth, int aspectheight, int largestside) {
    imageplace place = {};
    if (termcolumns < 1 || termrows < 1 || cellwidth < 1 || cellheight < 1 || aspectwidth < 1 ||
        aspectheight < 1) {
        return place;
    }
    int64_t roomwidth = int64_t(termcolumns) * cellwidth;
    int64_t roomheight = int64_t(termrows) * cellheight;
    int64_t width =
        std::min({roomwidth, roomheight * aspectwidth / aspectheight, int64_t(largestside),
                  int64_t(largestside) * aspectwidth / aspectheight});
    int64_t height = width * aspectheight / aspectwidth;
    if (width < 1 || height < 1) {
        return place;
    }
    return centred(roomwidth, roomheight, cellwidth, cellheight, width, height, 0);
}

// The first source pixel of each image pixel along a side, and one past the last.
static void sourcespans(int size, int imagesize, std::vector<int>* from, std::vector<int>* to) {
    from->resize(size_t(imagesize));
    to->resize(size_t(imagesize));
    for (int k = 0; k < imagesize; k++) {
        int first = static_cast<int>(int64_t(k) * size / imagesize);
        int last = static_cast<int>(int64_t(k + 1) * size / imagesize);
        (*from)[size_t(k)] = first;
        (*to)[size_t(k)] = std::max(last, first + 1);
    }
}

void scaleframe(const uint8_t* pixels, int width, int height, int imagewidth, int imageheight,
                std::vector<uint8_t>* image) {
    image->assign(size_t(imagewidth) * imageheight, 0);
    if (width < 1 || height < 1 || imagewidth < 1 || imageheight < 1) {
        return;
    }
    std::vector<int> fromx, tox, fromy, toy;
    sourcespans(width, imagewidth, &fromx, &tox);
    sourcespans(height, imageheight, &fromy, &toy);
    // The colours ranked by how rarely the frame has them: the rarest lit colour wins a pixel.
    long counts[16] = {0};
    bool reduces = imagewidth < width || imageheight < height;
    for (size_t i = 0; reduces && i < size_t(width) * height; i++) {
        counts[pixels[i] & 15]++;
    }
    uint8_t* to = image->data();
    for (int y = 0; y < imageheight; y++) {
        for (int x = 0; x < imagewidth; x++) {
            int best = 0;
            for (int sy = fromy[size_t(y)]; sy < toy[size_t(y)]; sy++) {
                const uint8_t* line = pixels + size_t(sy) * width;
                for (int sx = fromx[size_t(x)]; sx < tox[size_t(x)]; sx++) {
                    int color = line[sx] & 15;
                    if (best == 0 || (color != 0 && counts[color] < counts[best])) {
                        best = color;
                    }
                }
            }
            *to++ = static_cast<uint8_t>(best);
        }
    }
}
