/*
 * Turns a mouse report in character cells into a pointer event in screen pixels. The position and
 * reach are worked out first, then the button number's bits choose the action, tested from the
 * extra buttons and the wheel down to motion, release and press. No state is kept here: whether a
 * press is under way comes from the pointer's touch count, and an event is passed on only when the
 * report yields one.
 */
#include "device/terminal/mouse.h"

#include <cstdint>

// The button number's parts.
const int buttonmask = 3, nobutton = 3;
const int modifierbits = 4 | 8 | 16;
const int motionbit = 32, wheelbit = 64, morebuttonsbit = 128;

// Division in C++ rounds toward zero, which would put a place just left of or above the picture on
// pixel 0; rounding down makes -1 / 2 give -1, outside the screen.
static int64_t floordivide(int64_t numerator, int64_t denominator) {
    int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1
                                                                                  : quotient;
}

static int bounded(int64_t value) {
    const int64_t farthest = INT32_MAX;
    return static_cast<int>(value < -farthest ? -farthest : value > farthest ? farthest : value);
}

// The screen pixel under the middle of cell (from 0) along one side, and half a cell.
static int cellmiddle(int cell, int cellsize, int start, int size, int screensize) {
    if (size <= 0) {
        return -1;
    }
    // Counted in half units, so that the middle of an odd-sized cell stays exact. Cell 10 of size
    // 8, start 16, gives 168 - 32 = 136; with size 640 and screensize 320 that is 136 * 320 / 1280
    // = pixel 34.
    int64_t middle = (2 * int64_t(cell) + 1) * cellsize - 2 * int64_t(start);
    return bounded(floordivide(middle * screensize, 2 * int64_t(size)));
}

static int halfcell(int cellsize, int size, int screensize) {
    if (size <= 0) {
        return 0;
    }
    // Rounded up, so that a cell as small as one pixel still reaches 1, not 0.
    return bounded((int64_t(cellsize) * screensize + 2 * int64_t(size) - 1) / (2 * int64_t(size)));
}

bool mousepointerevent(const mousereport& report, const mouseplace& place, int16_t width,
                       int16_t height, bool pressed, pointerevent* event) {
    const int terminalmouse = 0;
    int button = report.button & ~modifierbits;
    *event = {.action = pointermove, .id = terminalmouse};
    event->x = cellmiddle(report.column - 1, place.cellwidth, place.left, place.width, width);
    event->y = cellmiddle(report.row - 1, place.cellheight, place.top, place.height, height);
    event->reachx = halfcell(place.cellwidth, place.width, width);
    event->reachy = halfcell(place.cellheight, place.height, height);
    if (button & morebuttonsbit) {
        return false;
    }
    if (button & wheelbit) {
        // 64 gives notches 1 and 65 gives -1; 66 and 67 are refused below. The assignment also
        // resets the position set above.
        int direction = button & buttonmask;
        *event = {.action = pointerwheel, .notches = direction == 0 ? 1 : -1};
        return !report.released && direction <= 1;
    }
    bool held = (button & buttonmask) != nobutton;
    if (button & motionbit) {
        event->action = held || !pressed ? pointermove : pointercancel;
    } else if (report.released) {
        event->action = pointerup;
        event->primary = (button & buttonmask) == 0 || !held;  // the older form names none
    } else if (held) {
        event->action = pointerdown;
        event->primary = (button & buttonmask) == 0;
    } else {
        return false;
    }
    return true;
}

void feedmousereport(pointerstate* pointer, const mousereport& report, const mouseplace& place) {
    pointerevent event;
    if (mousepointerevent(report, place, int16_t(pointer->width), int16_t(pointer->height),
                          pointer->touchcount > 0, &event)) {
        pointerinput(pointer, event);
    }
}
