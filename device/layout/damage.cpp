#include "device/layout/damage.h"

#include <algorithm>
#include <cstring>

// The smallest rectangle within rows top to bottom - 1 that holds every pixel in which two
// frames differ (empty when none).
static screenarea changedarea(const screenimage& screen, const uint8_t* before,
                              const uint8_t* after, int top, int bottom) {
    size_t width = static_cast<size_t>(screen.width);
    screenarea area = {screen.width, bottom, 0, top};
    for (int y = top; y < bottom; ++y) {
        const uint8_t* oldrow = before + y * width;
        const uint8_t* newrow = after + y * width;
        if (std::memcmp(oldrow, newrow, width) == 0) {
            continue;
        }
        int left = 0;
        while (oldrow[left] == newrow[left]) {
            ++left;
        }
        int right = screen.width;
        while (oldrow[right - 1] == newrow[right - 1]) {
            --right;
        }
        area.left = std::min(area.left, left);
        area.right = std::max(area.right, right);
        area.top = std::min(area.top, y);
        area.bottom = y + 1;
    }
    return area;
}

// The changes are looked for strip by strip: a wireframe crosses the screen aslant, so the
// strips' rectangles together are much smaller than one rectangle around all of it.
const int stripheight = 16;

std::vector<screenarea> changedareas(const screenimage& screen, const uint8_t* after) {
    const uint8_t* before = screen.pixels;
    std::vector<screenarea> areas;
    for (int top = 0; top < screen.height; top += stripheight) {
        int bottom = std::min(top + stripheight, static_cast<int>(screen.height));
        screenarea area = changedarea(screen, before, after, top, bottom);
        if (area.top < area.bottom) {
            areas.push_back(area);
        }
    }
    return areas;
}

// The first device row (or column) that shows the screen row (or column) given, or a later
// one, in a picture of the size given.
static int devicelineof(int screenline, int picturesize, int screensize) {
    return static_cast<int>((static_cast<int64_t>(screenline) * picturesize + screensize - 1) /
                            screensize);
}

pictureplace damagedpart(const screenimage& screen, const screenarea& area,
                         const pictureplace& place) {
    int top = devicelineof(area.top, place.height, screen.height);
    int bottom = devicelineof(area.bottom, place.height, screen.height);
    int left = 0;
    int right = place.width;
    if (place.width % screen.width == 0) {
        left = devicelineof(area.left, place.width, screen.width);
        right = devicelineof(area.right, place.width, screen.width);
    } else {
        top = std::max(top - 1, 0);
        bottom = std::min(bottom + 1, place.height);
    }
    return {place.x + left, place.y + top, right - left, bottom - top};
}
