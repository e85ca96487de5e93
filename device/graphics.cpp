#include "device/graphics.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/choice.h"
#include "device/contract/adapters.h"
#include "device/contract/backend.h"
#include "device/contract/language.h"
#include "device/messages.h"
#include "device/outputs.h"
#include "device/png/png.h"
#include "device/recorder.h"
#include "device/system/safefile.h"
#include "device/text/font.h"
#include "device/textout.h"
#include "device/trace.h"
#include "device/windowconsole.h"

// The screen: one byte per pixel, the colour number 0 to 15, rows top to bottom.

const bgidriver egavgadriver = {"EGAVGA"};

static const int16_t nographicsdetected = -2;
static const int maxpixels = adaptermaxpixels();

static uint8_t screen[maxpixels];
static int16_t screenwidth = 0;
static int16_t screenheight = 0;
static uint8_t currentcolor = 15;
static int16_t lastresult = 0;
static bool isopen = false;
static const backend* openbackend = nullptr;
static std::string framesfolder;
static bool writeframes = false;
static long framenumber = 0;
static bool framesfailing = false;  // the last frame could not be written
static long frameslost = 0;         // frames not written since the last closegraph()
static bool anyframelost = false;   // since the frames folder was set
static const char* devicename = "auto";
static adapterkind shownadapter = adaptervga;

void configuregraphics(const char* device, adapterkind adapter) {
    devicename = device != nullptr ? device : "auto";
    shownadapter = adapter;
}

// The graphics library's answer to a drawing call before initgraph: the message, and the end.
static void requireopen() {
    if (isopen) {
        return;
    }
    consoleflush();
    std::fputs("\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n", stdout);
    std::fflush(stdout);
    std::exit(255);
}

const backend* currentbackend() {
    return isopen ? openbackend : nullptr;
}
const uint8_t* screenpixels() {
    return isopen ? screen : nullptr;
}

int16_t registerbgidriver(const bgidriver* driver) {
    return driver == &egavgadriver ? 9 : -1;
}

// One line on standard error at the moment no backend opens: why, and what to do. The
// graphics library's own message and status follow at the first drawing call.
void explainnographics(const std::string& why) {
    devicemessage(
        "nowhere to show the graphics: %s. Use --device headless with --keys, or run it in a "
        "terminal",
        why.c_str());
}

void initgraph(int16_t* graphdriver, int16_t* graphmode, const char*) {
    if (isopen) {
        closegraph();
    }
    const adapter& shown = adapterof(shownadapter);
    int16_t width = shown.width;
    int16_t height = shown.height;
    consoleflush();
    std::string why;
    openbackend = openbackendfor(devicename, width, height, &why);
    if (openbackend == nullptr) {
        explainnographics(why);
        lastresult = nographicsdetected;
        if (graphdriver != nullptr) {
            *graphdriver = nographicsdetected;
        }
        traceline("initgraph failed");
        return;
    }
    if (graphdriver != nullptr && graphmode != nullptr) {
        *graphdriver = shown.driver, *graphmode = shown.mode;
    }
    screenwidth = width;
    screenheight = height;
    std::memset(screen, 0, sizeof screen);
    currentcolor = 15;
    lastresult = 0;
    isopen = true;
    recordopen(width, height, openbackend);
    traceline("initgraph %d %d", width, height);
}

int16_t graphresult() {
    int16_t result = lastresult;
    lastresult = 0;
    return result;
}

int16_t getmaxx() {
    return static_cast<int16_t>(screenwidth - 1);
}
int16_t getmaxy() {
    return static_cast<int16_t>(screenheight - 1);
}

void setcolor(int16_t color) {
    traceline("setcolor %d", color);
    requireopen();
    currentcolor = static_cast<uint8_t>(color & 15);
}

int16_t getcolor() {
    return currentcolor;
}

static bool onscreen(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < screenwidth && y < screenheight;
}

void putpixel(int16_t x, int16_t y, int16_t color) {
    traceline("putpixel %d %d %d", x, y, color);
    requireopen();
    if (onscreen(x, y)) {
        screen[y * screenwidth + x] = static_cast<uint8_t>(color & 15);
        recordpixel(x, y, static_cast<uint8_t>(color & 15));
    }
}

int16_t getpixel(int16_t x, int16_t y) {
    requireopen();
    return onscreen(x, y) ? screen[y * screenwidth + x] : 0;
}

// The pixels of a line are fixed by one rule, whatever part of it is on the screen. With n
// steps along the major axis (the longer of |dx| and |dy|) and m along the minor one, pixel i
// (0 to n) lies i steps from the start on the major axis and round(i * m / n) steps on the
// minor one, halves rounded up: k(i) = floor((2 i m + n) / (2 n)). Clipping only chooses the
// range of i to walk, so a line far off the screen costs no more than its visible part.
struct lineaxes {
    int32_t majorstart, minorstart;  // coordinates of the first end
    int32_t majorsign, minorsign;    // +1 or -1
    int64_t n, m;                    // steps along the major and the minor axis
    int32_t majorlimit, minorlimit;  // largest coordinate on the screen on each axis
};

// The smallest and largest step index whose coordinate on an axis lies in 0..limit, for a
// coordinate start + sign * step.
static void stepbounds(int32_t start, int32_t sign, int32_t limit, int64_t* low, int64_t* high) {
    if (sign > 0) {
        *low = -static_cast<int64_t>(start);
        *high = static_cast<int64_t>(limit) - start;
    } else {
        *low = static_cast<int64_t>(start) - limit;
        *high = start;
    }
}

// The range of i (within 0..n) whose minor offset k(i) lies in klow..khigh, k(i) being
// non-decreasing in i; empty when *first > *last.
static void minorrange(const lineaxes& a, int64_t klow, int64_t khigh, int64_t* first,
                       int64_t* last) {
    *first = 0;
    *last = a.n;
    if (klow < 0) {
        klow = 0;
    }
    if (khigh < klow) {
        *first = 1, *last = 0;
        return;
    }
    if (a.m == 0) {
        if (klow > 0) {
            *first = 1, *last = 0;
        }
        return;
    }
    // k(i) >= klow  <=>  2 i m >= 2 n klow - n
    if (klow > 0) {
        int64_t need = 2 * a.n * klow - a.n;
        *first = (need + 2 * a.m - 1) / (2 * a.m);
    }
    // k(i) <= khigh  <=>  2 i m <= 2 n (khigh + 1) - n - 1
    int64_t allowed = 2 * a.n * (khigh + 1) - a.n - 1;
    int64_t lastbyminor = allowed / (2 * a.m);
    if (lastbyminor < *last) {
        *last = lastbyminor;
    }
}

static void drawsteps(const lineaxes& a, bool xmajor, int64_t first, int64_t last) {
    int64_t twon = 2 * a.n, twom = 2 * a.m;
    int64_t numerator = twom * first + a.n;  // 2 i m + n
    int64_t k = numerator / twon;
    int64_t remainder = numerator % twon;
    int32_t major = a.majorstart + a.majorsign * static_cast<int32_t>(first);
    int32_t minor = a.minorstart + a.minorsign * static_cast<int32_t>(k);
    ptrdiff_t majorstride = xmajor ? 1 : screenwidth;
    ptrdiff_t minorstride = xmajor ? screenwidth : 1;
    ptrdiff_t stepmajor = a.majorsign * majorstride;
    ptrdiff_t stepminor = a.minorsign * minorstride;
    ptrdiff_t offset = xmajor ? static_cast<ptrdiff_t>(minor) * screenwidth + major
                              : static_cast<ptrdiff_t>(major) * screenwidth + minor;
    uint8_t color = currentcolor;
    for (int64_t i = first; i <= last; i++) {
        screen[offset] = color;
        offset += stepmajor;
        remainder += twom;
        if (remainder >= twon) {
            remainder -= twon;
            offset += stepminor;
        }
    }
}

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    traceline("line %d %d %d %d", x1, y1, x2, y2);
    requireopen();
    int32_t dx = static_cast<int32_t>(x2) - x1;
    int32_t dy = static_cast<int32_t>(y2) - y1;
    if (dx < INT16_MIN || dx > INT16_MAX || dy < INT16_MIN || dy > INT16_MAX) {
        return;
    }
    recordline(x1, y1, x2, y2, currentcolor);
    bool xmajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    int32_t dmajor = xmajor ? dx : dy, dminor = xmajor ? dy : dx;
    lineaxes a;
    a.majorstart = xmajor ? x1 : y1;
    a.minorstart = xmajor ? y1 : x1;
    a.majorsign = dmajor < 0 ? -1 : 1;
    a.minorsign = dminor < 0 ? -1 : 1;
    a.n = dmajor < 0 ? -dmajor : dmajor;
    a.m = dminor < 0 ? -dminor : dminor;
    a.majorlimit = (xmajor ? screenwidth : screenheight) - 1;
    a.minorlimit = (xmajor ? screenheight : screenwidth) - 1;
    if (a.n == 0) {
        if (onscreen(x1, y1)) {
            screen[y1 * screenwidth + x1] = currentcolor;
        }
        return;
    }
    int64_t first = 0, last = a.n, low = 0, high = 0;
    stepbounds(a.majorstart, a.majorsign, a.majorlimit, &low, &high);
    first = low > first ? low : first;
    last = high < last ? high : last;
    stepbounds(a.minorstart, a.minorsign, a.minorlimit, &low, &high);
    int64_t minorfirst = 0, minorlast = 0;
    minorrange(a, low, high, &minorfirst, &minorlast);
    first = minorfirst > first ? minorfirst : first;
    last = minorlast < last ? minorlast : last;
    if (first <= last) {
        drawsteps(a, xmajor, first, last);
    }
}

// Text: left out whole when x < 0; otherwise each character whose cell lies wholly on the
// screen, at its own place, in the current colour over what is there.
static void drawglyph(int32_t x, int32_t y, uint8_t code) {
    const uint8_t* rows = fontglyph(code);
    for (int row = 0; row < 8; row++) {
        uint8_t* pixel = screen + (y + row) * screenwidth + x;
        for (int column = 0; column < 8; column++) {
            if (rows[row] & (0x80 >> column)) {
                pixel[column] = currentcolor;
            }
        }
    }
}

void outtextxy(int16_t x, int16_t y, const char* text) {
    if (text == nullptr) {
        text = "";
    }
    text = localizedtext(text);
    tracetextline(x, y, text);
    requireopen();
    if (openbackend->text != nullptr) {
        openbackend->text(x, y, text, currentcolor);
    }
    if (x < 0) {
        return;
    }
    int32_t cellx = x;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0;
         c++, cellx += 8) {
        if (onscreen(cellx, y) && onscreen(cellx + 7, static_cast<int32_t>(y) + 7)) {
            drawglyph(cellx, y, *c);
            recordcharacter(static_cast<int16_t>(cellx), y, *c, currentcolor);
        }
    }
}

int16_t textheight(const char*) {
    requireopen();
    return 8;
}

void cleardevice() {
    traceline("cleardevice");
    requireopen();
    if (openbackend->cleartexts != nullptr) {
        openbackend->cleartexts();
    }
    std::memset(screen, 0, static_cast<size_t>(screenwidth) * screenheight);
    recordclear();
}

void closegraph() {
    if (!isopen) {
        return;
    }
    traceline("closegraph");
    recordclose();
    if (frameslost > 0) {
        devicemessage("%ld frame%s could not be written to %s", frameslost,
                      frameslost == 1 ? "" : "s", framesfolder.c_str());
        frameslost = 0;
        framesfailing = false;
    }
    setpointertargets(pointermarkers());  // no picture under the pointer any more
    if (openbackend != consolewindow()) {
        openbackend->close();  // the console's window stays open for the closing report
    }
    isopen = false;
    openbackend = nullptr;
}

void setpointertargets(const pointermarkers& markers) {
    if (isopen && openbackend->pointertargets != nullptr) {
        openbackend->pointertargets(markers);
    }
}

// Frames are numbered from 1 for the whole run, so a second opening of graphics adds files
// rather than writing over the first ones.
void setframesfolder(const char* folder) {
    framenumber = 0;
    anyframelost = false;
    writeframes = folder != nullptr;
    framesfolder = folder != nullptr ? folder : "";
}

void completeframe() {
    if (!isopen) {
        return;
    }
    framenumber++;
    traceline("frame %ld", framenumber);
    openbackend->present(screen);
    recordframe(screen, framenumber);
    if (!writeframes) {
        return;
    }
    std::string path = framesfolder + "/" + framefilename(framenumber, ".png");
    std::string error;
    if (writescreenpng(path.c_str(), screen, screenwidth, screenheight, &error)) {
        framesfailing = false;
        return;
    }
    // A folder that fills up or vanishes must not flood standard error with one line per
    // frame, nor end the run: the first failure of a spell is said, later frames are tried
    // again, and closegraph() counts the frames lost.
    // An older frame of this number (from an earlier run) would pass for this one.
    removeoldfile(path.c_str());
    frameslost++;
    anyframelost = true;
    if (!framesfailing) {
        devicemessage("%s; frames that cannot be written are skipped", error.c_str());
    }
    framesfailing = true;
}

bool frameslostsofar() {
    return anyframelost;
}
