/*
 * Drives the device core through its public calls and compares the results with expectations
 * worked out separately: lit pixels against a simple line model, code page text against iconv, and
 * written images against a plain libpng reader. The device is state shared by the whole process,
 * so a test starts it, draws or reads keys, and stops it before the next one begins. Calls that
 * end the program, and changes to the process that could not be undone, run in a child whose
 * status and output are then checked. Starting and option parsing share one convention: -1 means
 * carry on, while 0 and 2 are the status to end with.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "device/arguments.h"
#include "device/backends.h"
#include "device/choice.h"
#include "device/contract/adapters.h"
#include "device/contract/backend.h"
#include "device/contract/palette.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/options.h"
#include "device/png/png.h"
#include "device/text/cp437.h"
#include "device/text/excerpt.h"
#include "device/text/font.h"
#include "device/textout.h"
#include "device/trace.h"

#include "tests/capture.h"
#include "tests/headlessscreen.h"
#include "tests/testbackend.h"

// The device core: the screen and its graphics calls, the adapters, the trace, the console,
// the options, start and stop, frame PNGs and what faults do to them.

namespace {

// Fixture for tests that need an open 640 by 480 screen. A fresh device per test means that no
// pixel, colour or pending key carries over from the test before.
class screen : public ::testing::Test {
   protected:
    void SetUp() override { openheadlessscreen(headlesssettings()); }
    void TearDown() override { stopdevice(); }

    // getmaxx() is the last column, not a count: 639 gives a width of 640. The height works the
    // same way.
    int width() const { return getmaxx() + 1; }
    int height() const { return getmaxy() + 1; }
    // Returns a copy, because the screen's own buffer changes with the next drawing call and is
    // gone after stopdevice(). Tests that draw, keep the picture, clear and draw again depend on
    // that.
    std::vector<uint8_t> pixels() const {
        return std::vector<uint8_t>(screenpixels(), screenpixels() + width() * height());
    }
    // Collects the coordinates of the pixels whose colour is not 0. Something drawn in colour 0 is
    // therefore invisible here, which is why the tests set another colour first.
    std::set<std::pair<int, int>> litpixels() const {
        std::set<std::pair<int, int>> lit;
        const uint8_t* p = screenpixels();
        for (int y = 0; y < height(); y++) {
            for (int x = 0; x < width(); x++) {
                // The buffer is stored row by row without padding: pixel (5, 2) on a screen 640
                // wide is at 2 * 640 + 5 = 1285.
                if (p[y * width() + x] != 0) {
                    lit.insert({x, y});
                }
            }
        }
        return lit;
    }
};

// ---- Lines ----------------------------------------------------------------------------

// The pixels of a whole line on an unbounded canvas: n + 1 pixels for n steps along the
// longer axis, each rounded (halves up) to the nearest pixel on the shorter one.
std::vector<std::pair<int, int>> wholeline(int x1, int y1, int x2, int y2) {
    long long dx = x2 - x1, dy = y2 - y1;
    // The longer axis sets the number of steps, so it advances by exactly one pixel a step and the
    // line has no gaps.
    long long n = std::max(std::llabs(dx), std::llabs(dy));
    std::vector<std::pair<int, int>> points;
    for (long long i = 0; i <= n; i++) {
        // A line from a point to itself has no steps, and the rounding below would divide by zero.
        // It is still one pixel.
        if (n == 0) {
            points.push_back({x1, y1});
            break;
        }
        // Gives the offset after step i along an axis whose whole offset is d. The rounding is
        // done on the magnitude and the sign is put back afterwards, so halves go away from the
        // start point in both directions.
        auto along = [&](long long d) {
            long long m = std::llabs(d);
            // Integer form of i * m / n + 1/2, rounded down. From (10, 10) to (50, 23), n is 40
            // and the y offset is 13: at step 20 the exact 6.5 becomes (520 + 40) / 80 = 7. On the
            // longer axis m equals n and the result is i itself.
            long long k = (2 * i * m + n) / (2 * n);
            return static_cast<int>(d < 0 ? -k : k);
        };
        points.push_back({x1 + along(dx), y1 + along(dy)});
    }
    return points;
}

// Cuts the model line down to the screen after its rounding is done, and returns it as a set so
// that it compares directly with litpixels().
std::set<std::pair<int, int>> visiblepart(const std::vector<std::pair<int, int>>& points, int width,
                                          int height) {
    std::set<std::pair<int, int>> visible;
    for (auto p : points) {
        if (p.first >= 0 && p.second >= 0 && p.first < width && p.second < height) {
            visible.insert(p);
        }
    }
    return visible;
}

// The end points and the spacing are checked on the model; the equality of the two sets then
// carries both over to what line() drew. The cases include both directions of one line, the
// diagonals, a single point, and a horizontal and a vertical line.
TEST_F(screen, LineOnScreenIsConnectedFromEndToEnd) {
    const int cases[][4] = {{10, 10, 50, 23},   {50, 23, 10, 10}, {100, 5, 97, 200},
                            {0, 0, 639, 479},   {639, 0, 0, 479}, {300, 300, 300, 300},
                            {5, 400, 600, 400}, {7, 0, 7, 479}};
    for (const auto& c : cases) {
        cleardevice();
        setcolor(9);
        line(c[0], c[1], c[2], c[3]);
        auto points = wholeline(c[0], c[1], c[2], c[3]);
        EXPECT_EQ(points.front(), std::make_pair(c[0], c[1]));
        EXPECT_EQ(points.back(), std::make_pair(c[2], c[3]));
        // Neighbouring points may differ by at most one in x and in y, which is what connected
        // means here.
        for (size_t k = 1; k < points.size(); k++) {
            EXPECT_LE(std::abs(points[k].first - points[k - 1].first), 1);
            EXPECT_LE(std::abs(points[k].second - points[k - 1].second), 1);
        }
        // A line has one pixel more than it has steps: (100, 5) to (97, 200) takes 195 steps and
        // lights 196 pixels.
        size_t steps = std::max(std::abs(c[2] - c[0]), std::abs(c[3] - c[1]));
        auto lit = litpixels();
        EXPECT_EQ(lit.size(), steps + 1) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
        EXPECT_EQ(lit, visiblepart(points, width(), height()));
        EXPECT_EQ(getpixel(c[0], c[1]), 9);
        EXPECT_EQ(getpixel(c[2], c[3]), 9);
    }
}

// Clipping must not shift the slope. A line cut at the edge and then rounded afresh from the cut
// point could light neighbouring pixels instead, so the expected set comes from rounding the whole
// line first and cutting it afterwards.
TEST_F(screen, ClippedLineDrawsExactlyTheVisiblePixelsOfTheWholeLine) {
    std::vector<std::array<int, 4>> cases = {
        {-100, -50, 700, 530},      {-16384, 240, 16383, 241},     {320, -16384, 321, 16383},
        {-5, -5, -1, 300},          {700, 10, 900, 470},           {-30000, -30000, -29000, 2000},
        {-300, 100, 100, -300},     {639, 479, 640, 480},          {-1, -1, 0, 0},
        {-32768, 0, -1, 479},       {0, 32767, 639, 480},          {650, -20, -20, 500},
        {-16000, -100, 16000, 600}, {20000, 20000, -12000, -12000}};
    // A fixed seed repeats the same sequence on every run, so a failing line can be met again.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> anywhere(-32768, 32767);
    // Coordinates near the screen give many lines that cross an edge; the full 16-bit range alone
    // would mostly give long, steep or distant ones.
    std::uniform_int_distribution<int> near(-1500, 2000);
    while (cases.size() < 400) {
        // Even counts draw from the full range and odd ones from near the screen. A rejected line
        // leaves the count as it was, so the same kind is drawn again until one is accepted.
        bool wide = cases.size() % 2 == 0;
        int x1 = wide ? anywhere(random) : near(random),
            y1 = wide ? anywhere(random) : near(random);
        int x2 = wide ? anywhere(random) : near(random),
            y2 = wide ? anywhere(random) : near(random);
        // Longer spans are kept out because line() draws nothing for them, while the model would
        // still give pixels. The next test covers those.
        if (std::abs(x2 - x1) <= 32767 && std::abs(y2 - y1) <= 32767) {
            cases.push_back({x1, y1, x2, y2});
        }
    }
    setcolor(13);
    for (const auto& c : cases) {
        cleardevice();
        line(c[0], c[1], c[2], c[3]);
        EXPECT_EQ(litpixels(), visiblepart(wholeline(c[0], c[1], c[2], c[3]), width(), height()))
            << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
    }
}

// All of these lines would cross the screen, so an empty picture can't be explained by clipping.
// One axis too long is enough: (100, -20000) to (101, 20000) spans 1 in x but 40000 in y, and -1
// to 32767 is 32768, one more than the largest 16-bit value.
TEST_F(screen, LineWhoseSpanLeavesTheSixteenBitRangeDrawsNothing) {
    const int cases[][4] = {{-20000, 100, 20000, 100},
                            {100, -20000, 101, 20000},
                            {32767, 0, -32768, 479},
                            {0, -32768, 639, 32767},
                            {-1, 240, 32767, 240}};
    setcolor(15);
    for (const auto& c : cases) {
        cleardevice();
        line(c[0], c[1], c[2], c[3]);
        EXPECT_TRUE(litpixels().empty()) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
    }
    line(-16384, 100, 16383, 100);  // a span of 32767 still draws
    // The line runs past both sides of the screen at row 100, so what remains is one full row of
    // 640 pixels.
    EXPECT_EQ(litpixels().size(), 640u);
}

// One line for each side of the screen, touching the first column or row outside it: x = -1, x =
// 640, y = -1 and y = 480. An edge test wrong by one would light pixels here.
TEST_F(screen, LineBesideTheScreenDrawsNothing) {
    setcolor(4);
    line(-10, 5, -1, 470);
    line(640, 0, 700, 479);
    line(0, -1, 639, -60);
    line(0, 480, 639, 480);
    EXPECT_TRUE(litpixels().empty());
}

// ---- Pixels, colours, clearing --------------------------------------------------------

TEST_F(screen, PutpixelOffTheScreenChangesNothing) {
    // The places next to the edges matter most. In a buffer stored by rows, an unchecked (640, 0)
    // would land on index 640, which is the visible pixel (0, 1).
    const int16_t places[][2] = {{-1, 0},          {640, 0},       {0, -1},    {0, 480},
                                 {-32768, -32768}, {32767, 32767}, {640, 479}, {639, 480}};
    for (const auto& p : places) {
        putpixel(p[0], p[1], 15);
        EXPECT_EQ(getpixel(p[0], p[1]), 0);
    }
    // Reading back the places themselves is not enough, since a stray write would show up
    // somewhere else; the whole screen is looked at.
    EXPECT_TRUE(litpixels().empty());
    // The two opposite corners are still inside, so the bounds must not be too tight either.
    putpixel(639, 479, 3);
    putpixel(0, 0, 2);
    EXPECT_EQ(litpixels().size(), 2u);
    EXPECT_EQ(getpixel(639, 479), 3);
}

// The colour is taken modulo 16: 0x1F and -1 both become 15, 16 becomes 0, and 18 becomes 2. For
// setcolor the reduced value is also what getcolor() returns.
TEST_F(screen, OnlyTheLowFourBitsOfAColourCount) {
    putpixel(1, 1, 0x1F);
    putpixel(2, 1, -1);
    putpixel(3, 1, 16);
    EXPECT_EQ(getpixel(1, 1), 15);
    EXPECT_EQ(getpixel(2, 1), 15);
    EXPECT_EQ(getpixel(3, 1), 0);
    setcolor(18);
    EXPECT_EQ(getcolor(), 2);
    line(5, 5, 6, 5);
    EXPECT_EQ(getpixel(5, 5), 2);
}

// putpixel carries its own colour and must neither use nor change the one that setcolor stored for
// lines and text.
TEST_F(screen, PutpixelIgnoresTheCurrentColour) {
    setcolor(7);
    putpixel(10, 10, 12);
    EXPECT_EQ(getpixel(10, 10), 12);
    EXPECT_EQ(getcolor(), 7);
}

// A diagonal and a text are drawn first so that there is something to blank in different parts of
// the screen.
TEST_F(screen, CleardeviceBlanksEveryPixelAndKeepsTheColour) {
    setcolor(11);
    line(0, 0, 639, 479);
    outtextxy(100, 100, "abc");
    cleardevice();
    EXPECT_TRUE(litpixels().empty());
    EXPECT_EQ(getcolor(), 11);
}

// The fixture has already opened the graphics, so this initgraph meets an open screen with a line
// on it. Without that line the check for a blank screen would prove nothing.
TEST_F(screen, InitgraphClearsToColourZeroAndGraphresultResetsWhenRead) {
    setcolor(14);
    line(0, 0, 100, 100);
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), 0);
    EXPECT_TRUE(litpixels().empty());
    EXPECT_EQ(textheight("["), 8);
    EXPECT_GE(registerbgidriver(&egavgadriver), 0);
}

// Opens the device once per adapter, one after the other, so a size left over from the previous
// adapter would be noticed too.
TEST(adapter, SizesFollowTheAdapter) {
    const struct {
        adapterkind adapter;
        int16_t maxx, maxy;
    } cases[] = {{adaptervga, 639, 479}, {adapterega, 639, 349}, {adapterega64, 639, 199}};
    for (const auto& c : cases) {
        openheadlessscreen(headlesssettings(c.adapter));
        EXPECT_EQ(getmaxx(), c.maxx);
        EXPECT_EQ(getmaxy(), c.maxy);
        setcolor(1);
        // Ends far below every one of the three screens, so that the pixel read next shows the
        // line being cut at this adapter's own last row.
        line(0, 0, 0, 1000);
        EXPECT_EQ(getpixel(0, c.maxy), 1);
        stopdevice();
        // The pixel buffer goes away with the device, so a pointer from screenpixels() must not be
        // used after stopdevice().
        EXPECT_EQ(screenpixels(), nullptr);
    }
}

TEST(adapter, FailedOpeningReportsNonZeroThenZero) {
    // The final setcolor ends the process, so the whole sequence runs in a child. The exit codes
    // 10 to 14 tell which step went wrong; the expected 255 comes from the driver error itself.
    childresult child = runchild([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        // Standard input is pointed at something that is not a terminal, since a developer's own
        // terminal would otherwise let auto find a backend.
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        devicesettings settings;  // auto: no display, no terminal
        // Starting succeeds even though nothing can show the graphics: the failure is reported
        // later, through graphresult() after initgraph.
        if (startdevice(settings) != -1)
            _exit(10);
        int16_t driver = 0, mode = 0;
        initgraph(&driver, &mode, "");
        if (graphresult() == 0)
            _exit(11);
        // Reading the result cleared it, so a program that asks twice sees the error the first
        // time and 0 the second.
        if (graphresult() != 0)
            _exit(12);
        if (screenpixels() != nullptr)
            _exit(13);
        setcolor(1);  // the program ends here
        _exit(14);
    });
    EXPECT_EQ(child.status, 255);
    EXPECT_EQ(child.output, "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
}

// ---- Not open ---------------------------------------------------------------------------

TEST(notopen, EveryDriverCallEndsTheProgramWithTheMessage) {
    // Makes sure that the graphics are closed in the parent, because each child inherits the
    // parent's state.
    stopdevice();
    const std::function<void()> calls[] = {[] { setcolor(1); },          [] { line(0, 0, 1, 1); },
                                           [] { putpixel(0, 0, 1); },    [] { getpixel(0, 0); },
                                           [] { outtextxy(0, 0, "a"); }, [] { textheight("["); },
                                           [] { cleardevice(); }};
    // Every call gets a child of its own, since the first one already ends its process.
    for (const auto& call : calls) {
        childresult child = runchild([&] {
            // Text printed before the fatal call must come out, and ahead of the error message. It
            // would be lost or out of order if it were left in a buffer.
            consoleprintf("before ");
            call();
        });
        EXPECT_EQ(child.status, 255);
        EXPECT_EQ(child.output,
                  "before \r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
    }
}

// These calls read values kept by the core, or close what is already closed, so they return
// normally with nothing open. Status 0 and empty output show that none of them took the fatal
// path.
TEST(notopen, StoredValuesAreReadWithoutEnding) {
    stopdevice();
    childresult child = runchild([] {
        getmaxx();
        getmaxy();
        getcolor();
        graphresult();
        closegraph();
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.output, "");
}

// ---- Text -------------------------------------------------------------------------------

bool glyphdrawnat(const uint8_t* pixels, int width, int x, int y, uint8_t code, uint8_t color) {
    // The glyph is eight bytes, one per row. The caller must pass a cell that lies wholly on the
    // screen, because the pixel index below is not checked.
    const uint8_t* rows = fontglyph(code);
    for (int row = 0; row < 8; row++) {
        for (int column = 0; column < 8; column++) {
            // The highest bit is the leftmost pixel: column 0 tests 0x80 and column 3 tests 0x10.
            bool set = rows[row] & (0x80 >> column);
            // Compares in both directions: a set bit needs the colour, and a clear bit must not
            // have it. Pixels of another colour under clear bits are accepted, so the function
            // also suits text over a picture.
            if ((pixels[(y + row) * width + x + column] == color) != set) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(screen, TextIsOneCellPerCharacterEightPixelsApart) {
    setcolor(14);
    outtextxy(3, 5, "Ab1");
    const uint8_t* p = screenpixels();
    EXPECT_TRUE(glyphdrawnat(p, 640, 3, 5, 'A', 14));
    EXPECT_TRUE(glyphdrawnat(p, 640, 11, 5, 'b', 14));
    EXPECT_TRUE(glyphdrawnat(p, 640, 19, 5, '1', 14));
    // Three cells of eight pixels from x = 3 end before 27, and one cell from y = 5 ends before
    // 13. Nothing may be lit outside that box.
    for (auto pixel : litpixels()) {
        EXPECT_GE(pixel.first, 3);
        EXPECT_LT(pixel.first, 27);
        EXPECT_GE(pixel.second, 5);
        EXPECT_LT(pixel.second, 13);
    }
}

// The line runs through row 3 of the cell and the text comes on top of it. Glyph pixels must
// replace the line's colour, and the gaps between them must let it through.
TEST_F(screen, TextDrawsOverWhatIsThere) {
    setcolor(2);
    line(0, 3, 639, 3);
    setcolor(5);
    outtextxy(0, 0, "-");
    // Takes the expected colour from the font: 5 if the glyph sets the leftmost pixel of row 3,
    // otherwise the line's 2.
    EXPECT_EQ(getpixel(0, 3), fontglyph('-')[3] & 0x80 ? 5 : 2);
    int kept = 0;
    for (int x = 0; x < 8; x++)
        kept += getpixel(x, 3) == 2;
    EXPECT_GT(kept, 0);  // the cell's background is not painted
}

// A negative start drops the whole string, not just the characters outside. At x = -8 the second
// character would begin at column 0 and fit, yet nothing may appear.
TEST_F(screen, TextAtNegativeXDrawsNothing) {
    setcolor(15);
    outtextxy(-1, 10, "HELLO WORLD");
    outtextxy(-8, 10, "HELLO WORLD");
    EXPECT_TRUE(litpixels().empty());
}

TEST_F(screen, CharactersPartlyOffTheScreenAreLeftOutOthersKeepTheirPlaces) {
    setcolor(15);
    outtextxy(624, 472, "ABC");  // A at 624 and B at 632 fit; C at 640 does not
    // The expected picture is made by drawing the fitting characters one at a time at their own
    // places, so the comparison also shows that the left-out character did not shift the others.
    std::vector<uint8_t> both = pixels();
    cleardevice();
    outtextxy(624, 472, "A");
    outtextxy(632, 472, "B");
    EXPECT_EQ(pixels(), both);
    cleardevice();
    outtextxy(630, 100, "AB");  // A at 630..637; B at 638 would be cut
    std::vector<uint8_t> cut = pixels();
    cleardevice();
    outtextxy(630, 100, "A");
    EXPECT_EQ(pixels(), cut);
    cleardevice();
    outtextxy(0, 473, "XYZ");  // rows 473..480: the last row is off the screen
    outtextxy(0, -1, "XYZ");
    EXPECT_TRUE(litpixels().empty());
    // Row 472 is the last that holds a whole cell, since 472 + 7 = 479. The same text one row
    // lower was dropped, so this fixes the limit exactly.
    outtextxy(0, 472, "X");
    EXPECT_FALSE(litpixels().empty());
}

// The core hands every text and every clearing to the hooks of the backend that shows the
// graphics, where it sets them (as the terminal does), and calls none where it does not.
TEST(backends, OptionalHooksAreCalledWhereTheBackendSetsThem) {
    // The record is a global shared by the test backends, so it is emptied before counting.
    testbackendseen = testbackendrecord();
    // The override must be in place before the device opens, and is taken away after it stops so
    // that later tests get the usual backend.
    overridebackend(&testtextbackend);
    openheadlessscreen();
    setcolor(14);
    // At x = -8 the screen itself gets no pixels from this text, but the hook must still receive
    // it with its original position, colour and characters. The empty text below is handed over in
    // the same way.
    outtextxy(-8, 24, "F2");
    cleardevice();
    outtextxy(3, 4, "");
    stopdevice();
    overridebackend(nullptr);
    EXPECT_EQ(testbackendseen.texts, (std::vector<std::string>{"-8 24 14 F2", "3 4 14 "}));
    EXPECT_EQ(testbackendseen.clears, 1);
    // This backend sets no text or clear hook. The core must test for that before calling, and the
    // record must still hold the two texts and one clearing from the first half.
    overridebackend(&testbackend);
    openheadlessscreen();
    outtextxy(0, 0, "A");  // no hook: drawn on the screen only
    cleardevice();
    EXPECT_EQ(screenpixels()[0], 0);
    stopdevice();
    overridebackend(nullptr);
    EXPECT_EQ(testbackendseen.texts.size(), 2u);
    EXPECT_EQ(testbackendseen.clears, 1);
}

// ---- Trace ------------------------------------------------------------------------------

TEST(trace, OneLinePerCallInExactlyTheseForms) {
    openheadlessscreen(headlesssettings());
    std::string path = scratchfolder() + "/trace.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    devicetrace(file);
    // Arguments are traced as the program passed them: 17 stays 17 in the trace, although the
    // stored colour is 1.
    setcolor(17);
    line(-1, 2, 30000, -32768);
    putpixel(1, 2, 3);
    // Quotes, backslashes, control bytes, 0x7f and high bytes become \xNN, so a traced text stays
    // on one line and its closing quote is unambiguous. The space and the tilde are printable and
    // stay.
    outtextxy(5, -6, "a\"b\\c\x10\x7f~ \x80");
    cleardevice();
    // Calls that only read a stored value leave no line, as the expected text shows.
    getmaxx();
    getcolor();
    // The trace must be detached before the file is closed; calls made afterwards would otherwise
    // write to a closed stream.
    devicetrace(nullptr);
    std::fclose(file);
    stopdevice();
    EXPECT_EQ(readwhole(path),
              "setcolor 17\n"
              "line -1 2 30000 -32768\n"
              "putpixel 1 2 3\n"
              "outtextxy 5 -6 \"a\\x22b\\x5cc\\x10\\x7f~ \\x80\"\n"
              "cleardevice\n");
}

TEST(trace, TraceFileNamesKeysAndFramesOnLinesOfTheirOwn) {
    std::string path = scratchfolder() + "/trace2.txt";
    // F1 is an extended key that getch() delivers in two calls, first 0 and then its code 59. The
    // x that follows is a single code.
    devicesettings settings = headlesssettings(adaptervga, "F1 x");
    // The setting is a bare pointer, so the path string has to outlive the device's use of it.
    settings.tracepath = path.c_str();
    ASSERT_EQ(startdevice(settings), -1);
    // Read before initgraph, so there is no picture yet and the trace gets no frame line.
    EXPECT_EQ(getch(), 0);
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(getch(), 59);  // the pending second code: no frame completes
    setcolor(1);
    // A new key is asked for while the graphics are open, which completes the first frame. Its
    // line comes before the key's own, because the frame is what the user would see while choosing
    // the key.
    EXPECT_EQ(getch(), 'x');
    closegraph();
    stopdevice();
    EXPECT_EQ(readwhole(path),
              "getch 0\ninitgraph 640 480\ngetch 59\nsetcolor 1\nframe 1\ngetch 120\n"
              "closegraph\n");
}

// ---- Console ----------------------------------------------------------------------------

TEST(console, TranslatesEveryHighByteAsCodePage437) {
    // iconv serves as the independent table to compare with. For example, byte 0x80 must become
    // the two UTF-8 bytes C3 87.
    iconv_t convert = iconv_open("UTF-8", "CP437");
    // iconv_open signals failure with the value -1 cast to its handle type, not with null.
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    for (int code = 128; code < 256; code++) {
        char in = static_cast<char>(code);
        char out[8] = {};
        char* inp = &in;
        char* outp = out;
        // iconv moves the pointers and lowers the counts as it goes, so they are set up again for
        // each byte. Afterwards outp stands just past the last converted byte, and out to outp is
        // exactly the result.
        size_t inleft = 1, outleft = sizeof out;
        ASSERT_NE(iconv(convert, &inp, &inleft, &outp, &outleft), static_cast<size_t>(-1));
        std::string translated;
        consoletranslate(&in, 1, consoleutf8, &translated);
        EXPECT_EQ(translated, std::string(out, outp)) << code;
        // With the code page console the byte must pass through unchanged, for a terminal that
        // does the mapping itself.
        std::string raw;
        consoletranslate(&in, 1, consolecp437, &raw);
        EXPECT_EQ(raw, std::string(1, in));
    }
    iconv_close(convert);
}

TEST(console, PrintfFormatsAndTranslates) {
    ASSERT_EQ(startdevice(headlesssettings()), -1);
    std::string text = capture(1, [] {
        // A width of 5 is a minimum: -5 is padded to \" -5.0\", while -100.0 needs six characters
        // and is not cut.
        consoleprintf("\x80 %d|%5.1Lf|%5.1Lf|%5.1Lf\n", 7, static_cast<long double>(-5),
                      static_cast<long double>(11), static_cast<long double>(-100));
    });
    EXPECT_EQ(text, "\xc3\x87 7| -5.0| 11.0|-100.0\n");
    devicesettings settings = headlesssettings();
    settings.console = consolecp437;
    // Starts the device again without stopping it first; the new console setting must replace the
    // old one.
    ASSERT_EQ(startdevice(settings), -1);
    // The long string checks that formatted output is not cut at some fixed length, and the raw
    // 0x80 that it is no longer translated.
    text = capture(1, [] { consoleprintf("ESBO\x80O %s", std::string(600, 'x').c_str()); });
    EXPECT_EQ(text, "ESBO\x80O " + std::string(600, 'x'));
    stopdevice();
}

TEST(console, TextIsFlushedBeforeAKeyIsRead) {
    // A pipe stands in for standard output, because its contents can be examined while the device
    // is still running.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(startdevice(headlesssettings(adaptervga, "a")), -1);
    // Text still buffered from earlier output would otherwise be flushed into the pipe and read as
    // part of the result.
    std::fflush(stdout);
    int saved = dup(1);
    dup2(ends[1], 1);
    consoleprintf("Pressione");
    getch();
    // The write end is still open here, so a blocking read would wait forever if getch() had not
    // flushed. Without blocking, the read fails at once and the comparison reports an empty
    // string.
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    char seen[16] = {};
    ssize_t got = read(ends[0], seen, sizeof seen);
    // Standard output is put back before anything is checked, so that a failure message reaches
    // the real output and not the pipe.
    dup2(saved, 1);
    close(saved);
    close(ends[0]);
    close(ends[1]);
    stopdevice();
    EXPECT_EQ(std::string(seen, got > 0 ? static_cast<size_t>(got) : 0), "Pressione");
}

// ---- Options ----------------------------------------------------------------------------

int parse(std::vector<std::string> words, devicesettings* settings, std::string* err = nullptr) {
    // The settings keep pointers into these words, so the words must outlive the call. The next
    // call to parse() replaces them, and string settings from an earlier call must not be read
    // after that.
    static std::vector<std::string> kept;
    kept = std::move(words);
    // The program name has to go in before any address is taken, because inserting moves the
    // strings.
    kept.insert(kept.begin(), "bezierview");
    std::vector<char*> argv;
    for (auto& w : kept)
        argv.push_back(&w[0]);
    int status = 0;
    // Standard error is captured even when the caller doesn't ask for the message, which keeps the
    // expected errors out of the test output.
    std::string message = capture(2, [&] {
        status =
            parsedeviceoptions(static_cast<int>(argv.size()), argv.data(), "bezierview", settings);
    });
    if (err != nullptr)
        *err = message;
    return status;
}

// Mixes the two spellings, a value as the next word and a value after an equals sign. A value with
// a space in it, such as the key list, must survive in one piece.
TEST(options, BothFormsSetEverySetting) {
    devicesettings s;
    ASSERT_EQ(parse({"--device", "headless", "--adapter=ega64", "--console", "cp437",
                     "--keys=F1 Esc", "--trace", "t.txt", "--frames=out"},
                    &s),
              -1);
    EXPECT_STREQ(s.device, "headless");
    EXPECT_EQ(s.adapter, adapterega64);
    EXPECT_EQ(s.console, consolecp437);
    EXPECT_STREQ(s.keys, "F1 Esc");
    EXPECT_STREQ(s.tracepath, "t.txt");
    EXPECT_STREQ(s.framesdir, "out");
    // With no options the settings keep the defaults they were constructed with.
    devicesettings d;
    ASSERT_EQ(parse({}, &d), -1);
    EXPECT_STREQ(d.device, "auto");
    EXPECT_EQ(d.adapter, adaptervga);
    EXPECT_EQ(d.console, consoleutf8);
    EXPECT_EQ(d.keys, nullptr);
    devicesettings one;
    ASSERT_EQ(parse({"--device=auto"}, &one), -1);
    EXPECT_STREQ(one.device, "auto");
}

// --device takes auto and exactly the names of the backend table, and --help lists them in
// the table's order.
TEST(options, DeviceNamesAreTheRowsOfTheBackendTable) {
    // Built up in the table's order, so that the help text can be compared with the whole list and
    // not just searched for single names.
    std::string listed = "auto";
    for (int i = 0; i < backendcount; i++) {
        devicesettings one;
        ASSERT_EQ(parse({"--device", backends[i]->name}, &one), -1) << backends[i]->name;
        // Compares row addresses, so a name must lead back to the very row it came from.
        EXPECT_EQ(backendnamed(one.device), backends[i]);
        listed += std::string("|") + backends[i]->name;
    }
    EXPECT_FALSE(backendnamed("headless")->automatic);  // auto never chooses headless
    // Names are matched whole and with their case. The last one is a piece of the help's own list,
    // which must not be accepted as a name.
    for (const char* notabackend : {"Headless", "vga", "", "auto|headless"}) {
        devicesettings one;
        std::string error;
        EXPECT_EQ(parse({"--device", notabackend}, &one, &error), 2) << notabackend;
        EXPECT_EQ(backendnamed(notabackend), nullptr);
    }
    devicesettings settings;
    std::string help = capture(1, [&] { EXPECT_EQ(parse({"--help"}, &settings), 0); });
    // The newline after the list means that the help names no further device behind the table's
    // last row.
    EXPECT_NE(help.find("  --device " + listed + "\n"), std::string::npos) << help;
}

// Covers unknown options, stray words, values outside the accepted names, a missing value and an
// empty one. All of them share status 2 and a message that starts with the program's name.
TEST(options, BadOptionsAreClearErrorsWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {{"--fast"},         {"stray"},
                                                         {"--device", "vr"}, {"--device="},
                                                         {"--adapter=cga"},  {"--console=latin1"},
                                                         {"--keys"},         {"-k"},
                                                         {"--trace="},       {"--device=Headless"},
                                                         {"--help=yes"},     {"--", "stray"},
                                                         {"--", "--fast"}};
    for (const auto& c : cases) {
        devicesettings s;
        std::string message;
        EXPECT_EQ(parse(c, &s, &message), 2) << c[0];
        EXPECT_NE(message.find("bezierview: "), std::string::npos) << message;
    }
    devicesettings s;
    std::string message;
    // The message must quote the rejected value, not merely name the option.
    parse({"--device=vr"}, &s, &message);
    EXPECT_NE(message.find("'vr'"), std::string::npos) << message;
}

// A "--" ends the options; --help and --version are told to take no value, not called unknown.
TEST(options, ADoubleDashEndsTheOptionsAndAValueOfHelpIsNamed) {
    const struct {
        std::vector<std::string> words;
        int status;
        const char* message;  // a part of the message on standard error
    } cases[] = {
        {{"--"}, -1, ""},
        {{"--device", "headless", "--"}, -1, ""},
        {{"--trace", "--"}, -1, ""},  // a value is taken as it stands
        {{"--", "--keys=Esc"}, 2, "unexpected argument '--keys=Esc'"},
        {{"--", "--"}, 2, "unexpected argument '--'"},
        {{"--help=x"}, 2, "option '--help' takes no value"},
        {{"--version="}, 2, "option '--version' takes no value"},
    };
    for (const auto& c : cases) {
        devicesettings s;
        std::string message;
        EXPECT_EQ(parse(c.words, &s, &message), c.status) << c.words[0];
        // An empty expected part is found in any message, so this check says nothing for the
        // accepted cases; the next one requires their message to be empty.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        if (c.status == -1) {
            EXPECT_EQ(message, "");
        }
    }
    devicesettings s;
    // The table above checks the status alone. Here the stored value shows that the double dash
    // was taken as the file name and did not end the options.
    ASSERT_EQ(parse({"--trace", "--"}, &s), -1);
    EXPECT_STREQ(s.tracepath, "--");
}

// Numbers have nothing around them; echoed text shows its control bytes as escapes.
TEST(arguments, NumbersAndEscapedText) {
    // Shows where the two readers differ: 0.5 is real but not whole, and 32768 is just past the
    // whole range given below but a valid real. Infinity and 1e400, which is too large for a
    // double, are refused by both.
    const struct {
        const char* text;
        bool whole;
        bool real;
    } numbers[] = {
        {"5", true, true},       {" 5", false, false},   {"5 ", false, false},
        {"\t5", false, false},   {"", false, false},     {"-7", true, true},
        {"0.5", false, true},    {"32768", false, true}, {"inf", false, false},
        {"1e400", false, false},
    };
    for (const auto& n : numbers) {
        long whole = 0;
        double real = 0;
        EXPECT_EQ(wholenumber(n.text, -32768, 32767, &whole), n.whole) << '"' << n.text << '"';
        EXPECT_EQ(realnumber(n.text, -1e9, 1e9, &real), n.real) << '"' << n.text << '"';
    }
    EXPECT_EQ(escapedtext("a\x1b[2Jb\x07"), "a\\x1b[2Jb\\x07");
    // A typed backslash is doubled, so that an escape in the message can't be confused with the
    // same characters typed by the user. Bytes from 0x80 up are left alone to keep UTF-8 readable.
    EXPECT_EQ(escapedtext("C:\\x \x7f\xc3\xa9"), "C:\\\\x \\x7f\xc3\xa9");  // é as typed
    EXPECT_EQ(escapedtext("Alt-F5"), "Alt-F5");
}

// A message echoes at most the first excerptbytes bytes of an input, escaped, and says when
// it left the rest out.
TEST(arguments, ExcerptsAreShortWhateverTheInput) {
    const std::string forty(excerptbytes, 'k');
    std::string escapes;
    // One escape byte is displayed as four characters, so the expected text is four times as long
    // as the part of the input it stands for.
    for (size_t k = 0; k < excerptbytes; k++) {
        escapes += "\\x1b";
    }
    // The limit counts input bytes before escaping. Exactly excerptbytes bytes are printed whole,
    // and one more adds the dots.
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Nokey", "Nokey"},
        {forty, forty},
        {forty + "x", forty + "..."},
        {std::string(120000, 'w'), std::string(excerptbytes, 'w') + "..."},
        {std::string(100, '\x1b'), escapes + "..."},  // escaped after the cut
    };
    for (const auto& c : cases) {
        EXPECT_EQ(excerptedtext(c.text), c.shown) << c.text.size() << " bytes";
    }
}

// The unknown-key message names the word, never more than an excerpt of it, and stops the
// start before any output.
TEST(options, AnUnknownKeyIsNamedByAnExcerpt) {
    const std::string word = "Nokey" + std::string(120000, 'y');
    // The long word stands between two valid keys, so the message has to pick out the bad word and
    // not repeat the whole list.
    const std::string keys = "F1 " + word + " Esc";
    devicesettings settings = headlesssettings();
    settings.keys = keys.c_str();
    std::string out, message;
    // The inner capture takes standard error and the outer one standard output, so the two can be
    // judged separately.
    out = capture(1, [&] { message = capture(2, [&] { EXPECT_EQ(startdevice(settings), 2); }); });
    EXPECT_EQ(out, "");
    EXPECT_NE(message.find("unknown key '" + excerptedtext(word) + "' in --keys"),
              std::string::npos)
        << message.substr(0, 200);
    // The word alone is over 120000 bytes; this limit covers the whole message, so the word can't
    // slip in elsewhere.
    EXPECT_LT(message.size(), 200u);
}

// Every adapter's pixels, laid side by side at their shape, fill the display's 4:3; the names
// are the words --adapter takes, and the first row is the default.
TEST(adapter, TheTableIsConsistent) {
    for (const adapter& a : adapters) {
        // The ratio is cross-multiplied to stay in whole numbers. For 640 by 480 at 4:3 with
        // square pixels, both sides are 1920; 640 by 350 needs pixels shaped 35 to 48, which gives
        // 67200 on both sides.
        EXPECT_EQ(a.width * a.pixelwidth * a.displayheight,
                  a.height * a.pixelheight * a.displaywidth)
            << a.name;
        // The three lookups, by name, size and kind, must return the table's own row. Two rows
        // sharing a name, size or kind would fail here, since one of them could not be found.
        EXPECT_EQ(adapternamed(a.name), &a);
        EXPECT_EQ(adapterofsize(a.width, a.height), &a);
        EXPECT_EQ(&adapterof(a.kind), &a);
        devicesettings s;
        ASSERT_EQ(parse({"--adapter", a.name}, &s), -1) << a.name;
        EXPECT_EQ(s.adapter, a.kind);
    }
    EXPECT_EQ(adapters[0].kind, devicesettings().adapter);
    // Names are matched with their case, and a size that belongs to no row gives null, not the
    // nearest adapter.
    EXPECT_EQ(adapternamed("VGA"), nullptr);
    EXPECT_EQ(adapterofsize(640, 400), nullptr);
    EXPECT_EQ(adapternames(", ", " or "), "vga, ega or ega64");
}

TEST(options, HelpAndVersionPrintAndEndWithZero) {
    devicesettings s;
    int status = -1;
    std::string help = capture(1, [&] { status = parse({"--help"}, &s); });
    EXPECT_EQ(status, 0);
    // Looks for the words alone, so the help can be reworded as long as it still mentions each
    // option and standard input.
    for (const char* word : {"--device", "--keys", "--trace", "--frames", "--adapter", "--console",
                             "standard input"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    std::string version = capture(1, [&] { status = parse({"--version"}, &s); });
    EXPECT_EQ(status, 0);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(version.rfind("bezierview ", 0), 0u) << version;
}

TEST(options, UnwritableTraceOrFramesFolderIsAnErrorBeforeAnythingElse) {
    // A plain file where the frames folder should be can't be used as a folder, and the trace path
    // below lies in a folder that doesn't exist. Both must be noticed at the start, not at the
    // first write.
    std::string file = scratchfolder() + "/plainfile";
    std::ofstream(file) << "x";
    devicesettings trace = headlesssettings();
    std::string tracepath = scratchfolder() + "/missing/trace.txt";
    trace.tracepath = tracepath.c_str();
    devicesettings frames = headlesssettings();
    frames.framesdir = file.c_str();
    for (const devicesettings* s : {&trace, &frames}) {
        std::string out, message;
        out = capture(1, [&] { message = capture(2, [&] { EXPECT_EQ(startdevice(*s), 2); }); });
        EXPECT_EQ(out, "");
        EXPECT_NE(message.find("cannot write"), std::string::npos) << message;
    }
    devicesettings fresh = headlesssettings();
    std::string newfolder = scratchfolder() + "/newframes";
    fresh.framesdir = newfolder.c_str();
    EXPECT_EQ(startdevice(fresh), -1);  // a missing folder is made
    struct stat status;
    EXPECT_EQ(stat(newfolder.c_str(), &status), 0);
    stopdevice();
}

// ---- PNG --------------------------------------------------------------------------------

struct pnginfo {
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0;
    std::vector<png_color> palette;
    // Tells whether the file states a pixel density at all; without it perx and pery stay 0. The
    // tests use just their ratio, so the unit is not kept.
    bool hasphys = false;
    png_uint_32 perx = 0, pery = 0;
    std::vector<uint8_t> pixels;  // one byte per pixel
};

// Reads an image with libpng directly instead of readscreenpng, so that a mistake shared by the
// writer and reader of the device can't hide.
pnginfo readwithlibpng(const std::string& path) {
    pnginfo out;
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &out.width, &out.height, &out.depth, &out.type, nullptr, nullptr,
                 nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    out.palette.assign(colours, colours + count);
    int unit = 0;
    out.hasphys = png_get_pHYs(png, info, &out.perx, &out.pery, &unit) != 0;
    // Spreads 4-bit pixels out to one per byte. It has to be requested before
    // png_read_update_info, and the rows read below rely on it: each is given exactly width bytes.
    png_set_packing(png);
    png_read_update_info(png, info);
    out.pixels.resize(out.width * out.height);
    for (png_uint_32 y = 0; y < out.height; y++) {
        png_read_row(png, out.pixels.data() + y * out.width, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return out;
}

TEST(png, WritesFourBitIndexedInTheVgaPalette) {
    // Three pixels to a row make 12 bits, so every row ends in a half-used byte. A writer that ran
    // the rows together would fail here.
    const uint8_t pixels[] = {0, 1, 2, 15, 14, 7, 8, 9, 10};
    std::string path = scratchfolder() + "/tiny.png";
    std::string error;
    ASSERT_EQ(writescreenpng(path.c_str(), pixels, 3, 3, &error), 1) << error;
    pnginfo info = readwithlibpng(path);
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 3u);
    EXPECT_EQ(info.depth, 4);
    EXPECT_EQ(info.type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_FALSE(info.hasphys);
    EXPECT_EQ(info.pixels, std::vector<uint8_t>(pixels, pixels + 9));
    ASSERT_EQ(info.palette.size(), 16u);
    const unsigned expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    // The file's colours are compared in full with the table above, while vgapalette is compared
    // in its red part.
    for (int k = 0; k < 16; k++) {
        const png_color& c = info.palette[k];
        EXPECT_EQ(static_cast<unsigned>(c.red << 16 | c.green << 8 | c.blue), expected[k]) << k;
        EXPECT_EQ(vgapalette[k][0], c.red);
    }
}

TEST(png, EgaScreensCarryTheFourToThreeAspect) {
    // At 640 by 480 the pixels are square and no density is written. The lower screens need taller
    // pixels to fill the same 4:3 shape.
    const struct {
        int16_t height;
        bool phys;
    } cases[] = {{480, false}, {350, true}, {200, true}};
    for (const auto& c : cases) {
        std::vector<uint8_t> pixels(640 * c.height, 4);
        std::string path = scratchfolder() + "/aspect.png";
        std::string error;
        ASSERT_EQ(writescreenpng(path.c_str(), pixels.data(), 640, c.height, &error), 1);
        pnginfo info = readwithlibpng(path);
        EXPECT_EQ(info.hasphys, c.phys);
        if (c.phys) {
            // shown 640 wide and 480 high: width * perx / pery : height = 4 : 3
            EXPECT_EQ(3u * 640 * info.pery, 4u * c.height * info.perx) << c.height;
        }
    }
}

TEST(png, ReadsBackWhatItWrote) {
    // An odd width again leaves a half-used byte at the end of each row.
    std::vector<uint8_t> pixels(17 * 5);
    // Stepping by 7 modulo 16 goes through all 16 colours, and a row of 17 starts 7 colours on
    // from the one above, so exchanged rows would be noticed.
    for (size_t k = 0; k < pixels.size(); k++)
        pixels[k] = static_cast<uint8_t>(k * 7 % 16);
    std::string path = scratchfolder() + "/round.png";
    std::string error;
    ASSERT_EQ(writescreenpng(path.c_str(), pixels.data(), 17, 5, &error), 1);
    std::vector<uint8_t> back;
    int16_t width = 0, height = 0;
    ASSERT_EQ(readscreenpng(path.c_str(), &back, &width, &height, &error), 1) << error;
    EXPECT_EQ(width, 17);
    EXPECT_EQ(height, 5);
    EXPECT_EQ(back, pixels);
}

// Writes kinds of image that writescreenpng doesn't produce, to feed the reader. The size sums
// assume one byte per sample, so the depth must be 8.
void writepng(const std::string& path, int type, int depth, int entries,
              const std::vector<uint8_t>& pixels, int width) {
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // The height follows from the amount of data: 12 bytes of RGB at width 2 are 12 / 2 / 3 = 2
    // rows.
    int height = static_cast<int>(pixels.size()) / width / (type == PNG_COLOR_TYPE_RGB ? 3 : 1);
    png_set_IHDR(png, info, width, height, depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The entries all have the same colour, because the reader's answer is checked for pixel
    // numbers and for the palette's size, not for colours.
    std::vector<png_color> palette(entries, png_color{1, 2, 3});
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), entries);
    png_write_info(png, info);
    size_t rowbytes = pixels.size() / height;
    for (int y = 0; y < height; y++) {
        png_write_row(png, const_cast<uint8_t*>(pixels.data()) + y * rowbytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(png, ReadsOtherSmallPalettesAndRefusesTheRest) {
    std::string path = scratchfolder() + "/other.png";
    std::vector<uint8_t> back;
    int16_t width = 0, height = 0;
    std::string error;
    // A palette smaller than 16 and a depth of 8 are both accepted; the pixel numbers come back as
    // they are.
    writepng(path, PNG_COLOR_TYPE_PALETTE, 8, 4, {0, 1, 2, 3, 3, 2}, 3);
    ASSERT_EQ(readscreenpng(path.c_str(), &back, &width, &height, &error), 1) << error;
    EXPECT_EQ(back, std::vector<uint8_t>({0, 1, 2, 3, 3, 2}));
    EXPECT_EQ(height, 2);

    writepng(path, PNG_COLOR_TYPE_RGB, 8, 0, std::vector<uint8_t>(12, 9), 2);
    EXPECT_EQ(readscreenpng(path.c_str(), &back, &width, &height, &error), 0);
    EXPECT_NE(error.find("palette"), std::string::npos) << error;

    // Pixel 20 can't be a screen colour, and the message has to name the limit of 16.
    writepng(path, PNG_COLOR_TYPE_PALETTE, 8, 32, {0, 20, 1, 2}, 2);
    EXPECT_EQ(readscreenpng(path.c_str(), &back, &width, &height, &error), 0);
    EXPECT_NE(error.find("16"), std::string::npos) << error;

    // Pixel 9 is below 16 but has no entry in a palette of 4, so the image is refused all the
    // same.
    writepng(path, PNG_COLOR_TYPE_PALETTE, 8, 4, {0, 9, 1, 2}, 2);
    EXPECT_EQ(readscreenpng(path.c_str(), &back, &width, &height, &error), 0);

    // Replaces the image with plain text: a file that is not a PNG must give an error return and a
    // message, not end the program.
    std::ofstream(path) << "not a png";
    EXPECT_EQ(readscreenpng(path.c_str(), &back, &width, &height, &error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readscreenpng((path + "-missing").c_str(), &back, &width, &height, &error), 0);
}

// A pipe or a device is written where it stands; a file renamed over it would take its place
// (as root, over /dev/full itself).
TEST(png, APipeIsWrittenWhereItStands) {
    const uint8_t pixels[4] = {1, 2, 3, 4};
    std::string pipe = scratchfolder() + "/frames.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    // The reader comes first, because opening a pipe for writing waits for one. Opening it for
    // reading without blocking returns at once. The small image then fits in the pipe's buffer, so
    // one process can write it and read it afterwards.
    int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    EXPECT_EQ(writescreenpng(pipe.c_str(), pixels, 2, 2, &error), 1) << error;
    char received[8] = {};
    // The first eight bytes are the PNG signature, enough to show that the image really went
    // through the pipe.
    EXPECT_EQ(read(reader, received, sizeof received), 8);
    close(reader);
    EXPECT_EQ(std::string(received, 4), "\x89PNG");
    struct stat status;
    ASSERT_EQ(stat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe was replaced by a file";
}

TEST(png, AFailedWriteLeavesNoFile) {
    const uint8_t pixels[4] = {1, 2, 3, 4};
    std::string folder = scratchfolder() + "/blocked";
    mkdir(folder.c_str(), 0777);
    std::string target = folder + "/frame.png";
    mkdir(target.c_str(), 0777);  // a folder in the way: the rename fails
    std::string error;
    EXPECT_EQ(writescreenpng(target.c_str(), pixels, 2, 2, &error), 0);
    EXPECT_FALSE(error.empty());
    int entries = 0;
    // The listing must hold nothing but the folder in the way; a temporary file left by the failed
    // write would appear beside it.
    std::string listing = capture(1, [&] {
        std::string command = "ls -A " + folder;
        entries = std::system(command.c_str());
    });
    EXPECT_EQ(listing, "frame.png\n");
    // Here the folder itself is missing, so the write fails before there is anything to rename.
    EXPECT_EQ(writescreenpng((folder + "/no/such.png").c_str(), pixels, 2, 2, &error), 0);
}

// Writing faults met in the middle of a run are said once on standard error, and the run
// goes on to its end.

size_t occurrences(const std::string& text, const std::string& part) {
    // Counts the places where part begins. The search moves on by one character, so overlapping
    // matches count too: \"aa\" is found twice in \"aaa\".
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        found++;
    }
    return found;
}

TEST(faults, TraceOnAFullDiskIsSaidOnceAndTheRunGoesOn) {
    // A short trace fails only when closed, a long one while the frame is drawn.
    for (int pixels : {2, 20000}) {
        devicesettings settings = headlesssettings(adaptervga, "x");
        // This device can be opened like a file, but every write to it fails for lack of space, so
        // the error can't be noticed at the start.
        settings.tracepath = "/dev/full";
        std::string message = capture(2, [&] {
            openheadlessscreen(settings);
            for (int k = 0; k < pixels; k++) {
                // The remainder keeps x on the screen however many pixels are drawn, so each call
                // adds a trace line and the large count overflows the output buffer.
                putpixel(static_cast<int16_t>(k % 640), 7, 3);
            }
            EXPECT_EQ(getch(), 'x');
            // The picture must be intact although its trace was lost.
            EXPECT_EQ(getpixel(1, 7), 3);
            closegraph();
            stopdevice();
        });
        EXPECT_EQ(occurrences(message,
                              "cannot write the trace file '/dev/full': No space left "
                              "on device"),
                  1u)
            << pixels << " pixels: " << message;
    }
}

TEST(faults, FramesFolderThatVanishesIsSaidOnceCountedAndTriedAgain) {
    std::string folder = scratchfolder() + "/vanishing";
    // Five keys make five frames: the first is written, the next three fail and the fifth succeeds
    // again.
    devicesettings settings = headlesssettings(adaptervga, "a b c d e");
    settings.framesdir = folder.c_str();
    std::string message = capture(2, [&] {
        openheadlessscreen(settings);
        getch();
        // The first frame has to go before the folder can, since rmdir removes only an empty one.
        std::remove((folder + "/frame-0001.png").c_str());
        ASSERT_EQ(rmdir(folder.c_str()), 0);
        getch();
        getch();
        getch();
        mkdir(folder.c_str(), 0777);
        // The folder is back, so this frame must be written. It is number 5, which shows that
        // failed frames use up their numbers.
        getch();
        closegraph();
        stopdevice();
    });
    // The closing summary says \"could not be written\" and so doesn't count here; one match means
    // that frames 3 and 4 failed silently.
    EXPECT_EQ(occurrences(message, "cannot write"), 1u) << message;
    EXPECT_NE(message.find("cannot write " + folder + "/frame-0002.png: No such file or directory"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("3 frames could not be written to " + folder), std::string::npos)
        << message;
    EXPECT_EQ(access((folder + "/frame-0005.png").c_str(), F_OK), 0);
}

// With standard output closed, the trace file would be given its number and the console
// text would be written into it.
TEST(faults, ClosedStandardOutputLeavesTheTraceFileAlone) {
    std::string path = scratchfolder() + "/closedout.txt";
    childresult child = runchild([&] {
        // A newly opened file gets the lowest free descriptor, so closing 1 before the start is
        // what would let the trace take its place.
        close(1);
        devicesettings settings = headlesssettings(adaptervga, "x");
        settings.tracepath = path.c_str();
        if (startdevice(settings) != -1) {
            _exit(3);
        }
        consoleprintf("console text");
        getch();
        stopdevice();
    });
    EXPECT_EQ(child.status, 0);
    // The key's line alone may be in the file; any console text beside it means that the two
    // shared a descriptor.
    EXPECT_EQ(readwhole(path), "getch 120\n");
}

// A closed standard input would hand its number to the device's wake pipe, and the wait for
// a key would never end.
TEST(faults, ClosedStandardInputEndsInEscInsteadOfWaiting) {
    childresult child = runchild([] {
        close(0);
        // Ends the child by a signal if the wait never returns, so a fault shows as a bad status
        // and not as a test that hangs.
        alarm(10);
        if (startdevice(headlesssettings()) != -1) {
            _exit(3);
        }
        _exit(getch() == 27 ? 0 : 4);
    });
    EXPECT_EQ(child.status, 0);
}

// libpng's own word for any failed write is "Write Error"; the message gives the reason.
TEST(faults, FrameWriteFailureNamesTheReason) {
    std::string path = scratchfolder() + "/toolarge.png";
    // The file size limit holds for the rest of a process's life once its hard value is lowered,
    // so it is set in a child.
    childresult child = runchild([&] {
        std::vector<uint8_t> noise(640 * 480);
        std::mt19937 random(7);
        // Random colours hardly compress. Packed two to a byte they take about 153600 bytes, far
        // above the limit of 4096, so the write is certain to fail partway.
        for (uint8_t& pixel : noise) {
            pixel = static_cast<uint8_t>(random() % 16);
        }
        // Going over the limit normally kills the process with this signal. When it is ignored,
        // the write returns an error instead, and that error's text is what the message must
        // contain.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        int16_t written = writescreenpng(path.c_str(), noise.data(), 640, 480, &error);
        std::printf("%d %s", written, error.c_str());
    });
    EXPECT_EQ(child.output, "0 cannot write " + path + ": File too large");
    // The part written before the limit must not be left behind under the frame's name.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
