#pragma once

#include <cstdint>

#include "device/keys/pointer.h"
#include "device/keys/terminaldecoder.h"

// The terminal's mouse: reporting of every motion (1003) in xterm's SGR form (1006), on
// only while the graphics are shown, and each report, in character cells, as pointer events
// in the screen's pixels for the pointer translator. Reports in cells, never in pixels
// (1016): a terminal that lacks that mode sends the same form in cells, and the cells are
// as fine as the picture in cells is drawn.

// Any motion, and the SGR form; turned off in the opposite order.
inline constexpr char mousereportingon[] = "\x1b[?1003h\x1b[?1006h";
inline constexpr char mousereportingoff[] = "\x1b[?1006l\x1b[?1003l";

// Where the picture stands on the terminal, measured from the terminal's top-left corner in
// units of which a cell is cellwidth x cellheight: cells (1 x 1) where the picture is drawn
// in cells, a cell's pixels where it is shown as an image.
struct mouseplace {
    int left, top, width, height;
    int cellwidth, cellheight;
};

// A report to the translator: the cell's middle in the screen's pixels, and half a cell as
// the reach of the place. A motion with no button held ends a press whose release was not
// reported (the button let go outside the terminal), counting no travel since.
// The event of a report on a screen of width x height, with a press under way or not;
// false for a report that is no event of the pointer's (the wheel sideways, buttons 8 on).
bool mousepointerevent(const mousereport& report, const mouseplace& place, int16_t width,
                       int16_t height, bool pressed, pointerevent* event);
void feedmousereport(pointerstate* pointer, const mousereport& report, const mouseplace& place);
