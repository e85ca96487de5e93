#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "device/contract/backend.h"
#include "device/contract/palette.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/keys/termkeys.h"
#include "device/png/png.h"
#include "device/terminal/cellpainter.h"
#include "device/terminal/cells.h"
#include "device/terminal/flow.h"
#include "device/terminal/imagefit.h"
#include "device/terminal/kitty.h"
#include "device/terminal/mouse.h"
#include "device/terminal/query.h"
#include "device/terminal/sixel.h"
#include "device/terminal/terminal.h"
#include "device/terminal/traits.h"
#include "device/text/font.h"
#include "tests/pty.h"
#include "tests/tracereader.h"

namespace {

int ext(int code) {
    return keyextended + code;
}

// Screens drawn one pixel wide, to be reduced.
struct canvas {
    int width, height;
    std::vector<uint8_t> pixels;
    canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0) {}
    void set(int x, int y, uint8_t color) {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            pixels[size_t(y) * width + x] = color;
        }
    }
    void line(int x1, int y1, int x2, int y2, uint8_t color) {
        int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        for (int i = 0; i <= steps; i++) {
            int x = x1 + (steps == 0 ? 0 : (x2 - x1) * i / steps);
            int y = y1 + (steps == 0 ? 0 : (y2 - y1) * i / steps);
            set(x, y, color);
        }
    }
    // As the screen font draws: nothing left of the screen.
    void text(int x, int y, const char* s, uint8_t color) {
        if (x < 0) {
            return;
        }
        for (int k = 0; s[k] != 0; k++) {
            const uint8_t* rows = fontglyph(static_cast<uint8_t>(s[k]));
            for (int r = 0; r < 8; r++) {
                for (int c = 0; c < 8; c++) {
                    if (rows[r] & (0x80 >> c)) {
                        set(x + 8 * k + c, y + r, color);
                    }
                }
            }
        }
    }
};

// A wireframe like the viewer's: two families of slanted curves, a few stray pixels.
canvas wireframe(int width, int height) {
    canvas screen(width, height);
    for (int i = 0; i <= 35; i++) {
        int x = 100 + i * 12;
        screen.line(x, 40, x + 60, height - 40, 1);
        int y = 30 + i * (height - 60) / 35;
        screen.line(60, y, width - 60, y + (i % 7) - 3, 1);
    }
    screen.line(320, 0, 320, height - 1, 2);
    screen.set(0, 0, 12);
    screen.set(width - 1, height - 1, 14);
    screen.set(width - 1, 0, 15);
    return screen;
}

// Which dot of n across a side of size pixels lies over pixel p.
int dotof(int p, int n, int size) {
    return static_cast<int>((int64_t(p + 1) * n - 1) / size);
}

std::map<uint32_t, unsigned> glyphdots(cellmode mode) {
    std::map<uint32_t, unsigned> dots;
    unsigned patterns = 1u << (cellmodewidth(mode) * cellmodeheight(mode));
    for (unsigned pattern = 0; pattern < patterns; pattern++) {
        dots[cellglyph(mode, pattern)] = pattern;
    }
    return dots;
}

TEST(CellGlyphs, KnownCharacters) {
    EXPECT_EQ(cellglyph(cellhalf, 1), 0x2580u);       // upper half
    EXPECT_EQ(cellglyph(cellhalf, 2), 0x2584u);       // lower half
    EXPECT_EQ(cellglyph(cellquadrant, 1), 0x2598u);   // upper left
    EXPECT_EQ(cellglyph(cellquadrant, 9), 0x259Au);   // upper left and lower right
    EXPECT_EQ(cellglyph(cellsextant, 1), 0x1FB00u);   // sextant-1
    EXPECT_EQ(cellglyph(cellsextant, 21), 0x258Cu);   // left half
    EXPECT_EQ(cellglyph(cellsextant, 22), 0x1FB14u);  // sextant-235
    EXPECT_EQ(cellglyph(cellsextant, 62), 0x1FB3Bu);  // sextant-23456
    EXPECT_EQ(cellglyph(cellbraille, 1), 0x2801u);    // dot 1, top left
    EXPECT_EQ(cellglyph(cellbraille, 2), 0x2808u);    // dot 4, top right
    EXPECT_EQ(cellglyph(cellbraille, 64), 0x2840u);   // dot 7, bottom left
    EXPECT_EQ(cellglyph(cellbraille, 255), 0x28FFu);
    for (cellmode mode : {cellhalf, cellquadrant, cellsextant, cellbraille}) {
        unsigned patterns = 1u << (cellmodewidth(mode) * cellmodeheight(mode));
        EXPECT_EQ(glyphdots(mode).size(), patterns) << "every pattern its own character";
        EXPECT_EQ(cellglyph(mode, 0), uint32_t(' '));
    }
}

struct reductioncase {
    int width, height, columns, rows;
};

// Every lit pixel lights the dot over it (in half blocks and quadrants: the cell over it,
// with at least one of its dots), no dot is lit without a lit pixel under it, and a lit
// cell has a colour; the count of cells where that fails.
// The dots of each cell that have a lit pixel under them.
std::vector<unsigned> dotswithlitpixels(const canvas& screen, cellmode mode, int columns,
                                        int rows) {
    int across = cellmodewidth(mode), down = cellmodeheight(mode);
    std::vector<unsigned> wanted(size_t(columns) * rows, 0);
    for (int y = 0; y < screen.height; y++) {
        for (int x = 0; x < screen.width; x++) {
            if (screen.pixels[size_t(y) * screen.width + x] == 0) {
                continue;
            }
            int dx = dotof(x, columns * across, screen.width);
            int dy = dotof(y, rows * down, screen.height);
            wanted[size_t(dy / down) * columns + dx / across] |=
                1u << ((dy % down) * across + dx % across);
        }
    }
    return wanted;
}

int reductionfaults(const canvas& screen, cellmode mode, int columns, int rows) {
    std::vector<reducedcell> cells;
    reducecells(screen.pixels.data(), screen.width, screen.height, mode, columns, rows, {}, &cells);
    EXPECT_EQ(cells.size(), size_t(columns) * rows);
    std::map<uint32_t, unsigned> dots = glyphdots(mode);
    std::vector<unsigned> wanted = dotswithlitpixels(screen, mode, columns, rows);
    int faults = 0;
    for (size_t i = 0; i < cells.size(); i++) {
        unsigned lit = dots.at(cells[i].glyph);
        bool dotsright = mode == cellhalf || mode == cellquadrant
                             ? (lit & ~wanted[i]) == 0 && (lit != 0) == (wanted[i] != 0)
                             : lit == wanted[i];
        faults += !dotsright || (wanted[i] != 0 && cells[i].color == 0);
    }
    return faults;
}

TEST(CellReduction, OnePixelWireframeLightsADotUnderEveryLitPixel) {
    const reductioncase cases[] = {{640, 480, 80, 24},  {640, 480, 160, 50}, {640, 350, 80, 24},
                                   {640, 350, 160, 50}, {640, 200, 160, 50}, {640, 480, 64, 24},
                                   {640, 480, 133, 50}};
    for (const reductioncase& c : cases) {
        canvas screen = wireframe(c.width, c.height);
        for (cellmode mode : {cellhalf, cellquadrant, cellsextant, cellbraille}) {
            EXPECT_EQ(reductionfaults(screen, mode, c.columns, c.rows), 0)
                << c.width << "x" << c.height << " to " << c.columns << "x" << c.rows << " mode "
                << mode;
        }
    }
}

// The viewer's own frames, as the built program writes them: the first (numbers), after
// Right, after Alt-F5, after PgUp.
TEST(CellReduction, ViewerFramesLightADotUnderEveryLitPixel) {
    char pattern[] = "/tmp/viewerframesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string command = std::string(BEZIER_BINARY_DIR) +
                          "/bezierview --device headless --keys 'Space Right Alt-F5 PgUp Esc' "
                          "--frames " +
                          folder + " </dev/null >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int number = 1; number <= 4; number++) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", number);
        canvas screen(640, 480);
        int16_t width = 0, height = 0;
        std::string error;
        ASSERT_EQ(readscreenpng((folder + name).c_str(), &screen.pixels, &width, &height, &error),
                  1)
            << error;
        ASSERT_EQ(width, 640);
        ASSERT_EQ(height, 480);
        for (cellmode mode : {cellhalf, cellbraille}) {
            EXPECT_EQ(reductionfaults(screen, mode, 80, 24), 0) << "frame " << number;
            EXPECT_EQ(reductionfaults(screen, mode, 160, 50), 0) << "frame " << number;
        }
    }
    ASSERT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
}

// The dots left unlit between the first and the last lit cell of each row: the openings
// of the wireframe as the cells (their lit dots) show them.
int openings(const std::vector<unsigned>& litdots, cellmode mode, int columns) {
    int perdot = cellmodewidth(mode) * cellmodeheight(mode), count = 0;
    for (size_t row = 0; row * columns < litdots.size(); row++) {
        int first = columns, last = -1;
        for (int column = 0; column < columns; column++) {
            if (litdots[row * columns + column] != 0) {
                first = std::min(first, column);
                last = column;
            }
        }
        for (int column = first; column <= last; column++) {
            count += perdot - __builtin_popcount(litdots[row * columns + column]);
        }
    }
    return count;
}

// The start frame's wireframe in half blocks and quadrants keeps openings between its
// lines: well over those a dot lit by any pixel under it would leave (there the dense
// middle of the surface is a solid blot). No line vanishes: the cell under every lit pixel
// is lit, as the reduction test on the same frames checks.
TEST(CellReduction, ViewerWireframeShowsItsOpeningsInCoarseCells) {
    char pattern[] = "/tmp/vieweropeningsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string command = std::string(BEZIER_BINARY_DIR) +
                          "/bezierview --device headless --keys 'Space Esc' --frames " + folder +
                          " </dev/null >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    canvas screen(640, 480);
    int16_t width = 0, height = 0;
    std::string error;
    ASSERT_EQ(readscreenpng((folder + "/frame-0001.png").c_str(), &screen.pixels, &width, &height,
                            &error),
              1)
        << error;
    for (cellmode mode : {cellhalf, cellquadrant}) {
        for (int size : {0, 1}) {
            cellarea area = fitcellarea(size ? 160 : 80, size ? 50 : 24, 1, 2, 4, 3);
            std::vector<reducedcell> cells;
            reducecells(screen.pixels.data(), 640, 480, mode, area.columns, area.rows, {}, &cells);
            std::map<uint32_t, unsigned> dots = glyphdots(mode);
            std::vector<unsigned> shown;
            for (const reducedcell& cell : cells) {
                shown.push_back(dots.at(cell.glyph));
            }
            int anypixel = openings(dotswithlitpixels(screen, mode, area.columns, area.rows), mode,
                                    area.columns);
            EXPECT_GE(2 * openings(shown, mode, area.columns), 3 * anypixel)
                << "mode " << mode << ", " << area.columns << " x " << area.rows;
            EXPECT_EQ(reductionfaults(screen, mode, area.columns, area.rows), 0);
        }
    }
    ASSERT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
}

TEST(CellReduction, ColourIsTheRarestInTheFrameAmongThoseLit) {
    canvas screen(640, 480);
    // One cell of 80 x 24 is 8 x 20 pixels: three blue pixels, one yellow.
    screen.set(0, 0, 14);
    screen.set(1, 0, 1);
    screen.set(2, 0, 1);
    screen.set(3, 5, 1);
    // The next cell: a single white pixel among black ones still lights it.
    screen.set(9, 19, 15);
    // A cell of blue alone is blue; blue is the frame's most frequent colour.
    screen.set(17, 0, 1);
    std::vector<reducedcell> cells;
    reducecells(screen.pixels.data(), 640, 480, cellhalf, 80, 24, {}, &cells);
    EXPECT_EQ(cells[0].color, 14);
    EXPECT_EQ(cells[0].glyph, 0x2580u);
    EXPECT_EQ(cells[1].color, 15);
    EXPECT_EQ(cells[1].glyph, 0x2584u);
    EXPECT_EQ(cells[2].color, 1);
    EXPECT_EQ(cells[3].glyph, uint32_t(' '));
}

std::string rowtext(const std::vector<reducedcell>& cells, int columns, int row) {
    std::string text;
    for (int c = 0; c < columns; c++) {
        uint32_t glyph = cells[size_t(row) * columns + c].glyph;
        text.push_back(glyph < 128 ? static_cast<char>(glyph) : '#');
    }
    return text;
}

TEST(CellReduction, TextsAreRealCharactersAtTheirScaledPlace) {
    canvas screen(640, 480);
    std::vector<screentext> texts = {{1, 24, 15, "\x10 Pressione F2"},
                                     {320, 240, 14, "5"},
                                     {600, 455, 14, "abcdefgh"},
                                     {-4, 100, 14, "gone"}};
    for (const screentext& t : texts) {
        screen.text(t.x, t.y, t.text.c_str(), static_cast<uint8_t>(t.color));
    }
    std::vector<reducedcell> cells;
    reducecells(screen.pixels.data(), 640, 480, cellbraille, 64, 24, texts, &cells);
    // Row of the F2 hint: (24 + 4) * 24 / 480 = 1; the triangle in its code-page-437 form.
    EXPECT_EQ(cells[64 + 0].glyph, 0x25BAu);
    EXPECT_EQ(rowtext(cells, 64, 1).substr(1, 13), " Pressione F2");
    EXPECT_EQ(cells[64 + 2].color, 15);
    // The label at the centre.
    EXPECT_EQ(cells[12 * 64 + 32].glyph, uint32_t('5'));
    EXPECT_EQ(cells[12 * 64 + 32].color, 14);
    // Five characters fit on the screen: moved left to end at the right edge.
    EXPECT_EQ(rowtext(cells, 64, 22).substr(59), "abcde");
    // Nothing but the characters: their pixels leave no blots, x < 0 draws nothing.
    int other = 0;
    for (int row = 0; row < 24; row++) {
        for (int column = 0; column < 64; column++) {
            uint32_t glyph = cells[size_t(row) * 64 + column].glyph;
            other += (glyph >= 0x2800 && glyph <= 0x28FF);
        }
    }
    EXPECT_EQ(other, 0);
}

// On a terminal wider than the picture the texts may use the whole row: a hint as wide as
// the screen stays whole at 80 columns, a number stays over its point.
TEST(CellReduction, TextsReachTheTerminalsEdgeNotThePictures) {
    canvas screen(640, 480);
    std::string hint(79, 'h');
    std::vector<screentext> texts = {{1, 455, 15, hint}, {320, 240, 14, "5"}};
    for (const screentext& t : texts) {
        screen.text(t.x, t.y, t.text.c_str(), static_cast<uint8_t>(t.color));
    }
    cellarea area = fitcellarea(80, 24, 1, 2, 4, 3);
    ASSERT_EQ(area.left, 8);
    cellreducer reducer;
    std::vector<reducedcell> cells;
    reduceterminal(&reducer, screen.pixels.data(), 640, 480, cellbraille, area, 80, texts, &cells);
    ASSERT_EQ(cells.size(), size_t(80) * 24);
    std::string row = rowtext(cells, 80, 22);
    EXPECT_EQ(row.substr(1), hint) << row;
    EXPECT_EQ(cells[12 * 80 + 8 + 32].glyph, uint32_t('5'));
}

// The viewer's own frames in every cell mode at 80 x 24 and 160 x 50: every marker on the
// screen shows in its colour, every point number as its digit in its colour, and every
// cell under the axes shows the axes' colour (or a marker or a character over them).
TEST(CellReduction, ViewerFramesKeepMarkersNumbersAndAxes) {
    char pattern[] = "/tmp/viewermarkersXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string command = std::string(BEZIER_BINARY_DIR) +
                          "/bezierview --device headless --keys 'Space F1 Right Right F2 Alt-F5 "
                          "PgUp PgUp Down F2 Esc' --frames " +
                          folder + " --trace " + folder + "/trace </dev/null >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<tracecall> calls = readdrawingcalls(folder + "/trace");
    const uint8_t markercolor = 12, axiscolor = 2, numbercolor = 14;
    struct framecontent {
        std::vector<screentext> texts;
        std::vector<std::pair<int, int>> markers;
    };
    std::vector<framecontent> frames(1);
    int color = 15, markerpixels = 0;
    std::vector<std::string> lines;
    {
        std::ifstream trace(folder + "/trace");
        for (std::string line; std::getline(trace, line);) {
            tracecall call = parsetraceline(line);
            framecontent& frame = frames.back();
            if (call.name == "frame") {
                frames.push_back(framecontent{});
            } else if (call.name == "setcolor") {
                color = call.numbers[0];
            } else if (call.name == "cleardevice") {
                frame.texts.clear();
                frame.markers.clear();
            } else if (call.name == "outtextxy") {
                frame.texts.push_back({static_cast<int16_t>(call.numbers[0]),
                                       static_cast<int16_t>(call.numbers[1]),
                                       static_cast<int16_t>(color), call.text});
            } else if (call.name == "putpixel" && call.numbers[2] == markercolor) {
                // A marker is its centre and four pixels around it.
                if (markerpixels++ % 5 == 0) {
                    frame.markers.push_back({call.numbers[0], call.numbers[1]});
                }
            }
        }
    }
    frames.pop_back();
    ASSERT_GE(frames.size(), 8u);
    int markersseen = 0, numbersseen = 0;
    // One reducer kept from frame to frame, as the terminal device keeps it, reduces again
    // only the rows that changed: its cells must be those of a fresh one.
    cellreducer kept[2][4];
    for (size_t number = 1; number <= frames.size(); number++) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04zu.png", number);
        canvas screen(640, 480);
        int16_t width = 0, height = 0;
        std::string error;
        ASSERT_EQ(readscreenpng((folder + name).c_str(), &screen.pixels, &width, &height, &error),
                  1)
            << error;
        const framecontent& frame = frames[number - 1];
        for (int size : {0, 1}) {
            int termcolumns = size ? 160 : 80, termrows = size ? 50 : 24;
            cellarea area = fitcellarea(termcolumns, termrows, 1, 2, 4, 3);
            for (cellmode mode : {cellhalf, cellquadrant, cellsextant, cellbraille}) {
                cellreducer reducer;
                std::vector<reducedcell> cells, keptcells;
                reduceterminal(&reducer, screen.pixels.data(), 640, 480, mode, area, termcolumns,
                               frame.texts, &cells);
                reduceterminal(&kept[size][mode], screen.pixels.data(), 640, 480, mode, area,
                               termcolumns, frame.texts, &keptcells);
                EXPECT_TRUE(keptcells == cells) << "frame " << number << " mode " << mode;
                int across = cellmodewidth(mode), down = cellmodeheight(mode);
                auto cellat = [&](int x, int y) -> const reducedcell& {
                    int column = dotof(x, area.columns * across, 640) / across;
                    int row = dotof(y, area.rows * down, 480) / down;
                    return cells[size_t(row) * termcolumns + area.left + column];
                };
                auto ischaracter = [](const reducedcell& cell) {
                    return cell.glyph != ' ' && (cell.glyph < 0x2580 || cell.glyph > 0x259F) &&
                           (cell.glyph < 0x2800 || cell.glyph > 0x28FF) && cell.glyph < 0x1FB00;
                };
                std::string where = std::string(name) + " " + std::to_string(termcolumns) +
                                    " columns, mode " + std::to_string(mode);
                for (const auto& marker : frame.markers) {
                    if (marker.first < 1 || marker.first > 638 || marker.second < 1 ||
                        marker.second > 478) {
                        continue;
                    }
                    bool shown = false;
                    for (int d = -1; d <= 1; d++) {
                        shown = shown ||
                                cellat(marker.first + d, marker.second + d).color == markercolor;
                        shown = shown ||
                                cellat(marker.first + d, marker.second - d).color == markercolor;
                    }
                    EXPECT_TRUE(shown)
                        << "marker at " << marker.first << "," << marker.second << " in " << where;
                    markersseen++;
                }
                for (const screentext& text : frame.texts) {
                    if (text.color != numbercolor || text.text.size() != 1 || text.x < 0 ||
                        text.y < 0 || text.x + 8 > 640 || text.y + 8 > 480) {
                        continue;
                    }
                    int row = static_cast<int>(int64_t(text.y + 4) * area.rows / 480);
                    int column = area.left + static_cast<int>(int64_t(text.x) * area.columns / 640);
                    const reducedcell& cell = cells[size_t(row) * termcolumns + column];
                    EXPECT_EQ(cell.glyph, uint32_t(text.text[0])) << where;
                    EXPECT_EQ(cell.color, numbercolor) << where;
                    numbersseen++;
                }
                int brokenaxis = 0;
                for (int y = 0; y < 480; y++) {
                    for (int x = 0; x < 640; x++) {
                        if (screen.pixels[size_t(y) * 640 + x] != axiscolor) {
                            continue;
                        }
                        const reducedcell& cell = cellat(x, y);
                        brokenaxis += cell.color != axiscolor && cell.color != markercolor &&
                                      !ischaracter(cell);
                    }
                }
                EXPECT_EQ(brokenaxis, 0) << "axis pixels in cells of another colour, " << where;
            }
        }
    }
    EXPECT_GT(markersseen, 100);
    EXPECT_GT(numbersseen, 100);
    ASSERT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
}

TEST(CellArea, FitsFourToThreeWithTheCellShape) {
    struct fitcase {
        int columns, rows, cellwidth, cellheight;
        cellarea expected;
    } cases[] = {
        {80, 24, 1, 2, {8, 0, 64, 24}},     {160, 50, 1, 2, {13, 0, 133, 50}},
        {160, 50, 8, 16, {13, 0, 133, 50}}, {80, 100, 1, 2, {0, 35, 80, 30}},
        {100, 30, 12, 20, {16, 0, 67, 30}}, {200, 50, 9, 18, {33, 0, 133, 50}},
    };
    for (const fitcase& c : cases) {
        cellarea area = fitcellarea(c.columns, c.rows, c.cellwidth, c.cellheight, 4, 3);
        EXPECT_EQ(area.left, c.expected.left);
        EXPECT_EQ(area.top, c.expected.top);
        EXPECT_EQ(area.columns, c.expected.columns);
        EXPECT_EQ(area.rows, c.expected.rows);
    }
}

// A small terminal: enough of the sequences the painter sends (cursor position, cursor
// forward, erase, colours, UTF-8 characters, no wrap) to see what ends up on the screen.
struct miniterminal {
    int columns, rows;
    std::vector<reducedcell> screen;
    int row = 0, column = 0, color = -1;
    uint32_t lastglyph = 0;
    // The background of each cell: -1 the terminal's own, else a VGA colour. A terminal that
    // does not erase in colour (GNU screen) erases to its own.
    bool erasesincolour = true;
    int background = -1;
    std::vector<int> backgrounds;
    miniterminal(int c, int r)
        : columns(c), rows(r), screen(size_t(c) * r, {' ', 0}), backgrounds(screen.size(), -1) {}

    static int vgaofansi(int ansi) {
        static const int table[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return table[ansi];
    }
    static int vgaofrgb(int r, int g, int b) {
        for (int i = 0; i < 16; i++) {
            if (vgapalette[i][0] == r && vgapalette[i][1] == g && vgapalette[i][2] == b) {
                return i;
            }
        }
        return -2;
    }
    void sgr(const std::vector<int>& p) {
        for (size_t i = 0; i < p.size(); i++) {
            if (p[i] == 0) {
                color = -1;
                background = -1;
            } else if (p[i] >= 40 && p[i] <= 47) {
                background = vgaofansi(p[i] - 40);
            } else if (p[i] >= 30 && p[i] <= 37) {
                color = vgaofansi(p[i] - 30);
            } else if (p[i] >= 90 && p[i] <= 97) {
                color = vgaofansi(p[i] - 90) + 8;
            } else if ((p[i] == 38 || p[i] == 48) && i + 4 < p.size() && p[i + 1] == 2) {
                if (p[i] == 38) {
                    color = vgaofrgb(p[i + 2], p[i + 3], p[i + 4]);
                } else {
                    background = vgaofrgb(p[i + 2], p[i + 3], p[i + 4]);
                }
                i += 4;
            }
        }
    }
    void csi(const std::vector<int>& p, char final) {
        if (final == 'H') {
            row = (p.size() > 0 ? p[0] : 1) - 1;
            column = (p.size() > 1 ? p[1] : 1) - 1;
        } else if (final == 'C') {
            column += p.empty() || p[0] == 0 ? 1 : p[0];
        } else if (final == 'J') {
            screen.assign(screen.size(), {' ', 0});
            backgrounds.assign(screen.size(), erasesincolour ? background : -1);
        } else if (final == 'm') {
            sgr(p.empty() ? std::vector<int>{0} : p);
        } else if (final == 'b') {
            ASSERT_TRUE(lastglyph != 0) << "a repeat with no character before it";
            for (int k = 0; k < (p.empty() || p[0] == 0 ? 1 : p[0]); k++) {
                put(lastglyph);
            }
        }
        if (final != 'b') {
            lastglyph = 0;  // the repeat follows the character it repeats directly
        }
    }
    void put(uint32_t glyph) {
        ASSERT_TRUE(row >= 0 && row < rows && column >= 0 && column < columns);
        ASSERT_TRUE(glyph == ' ' || color >= 0) << "a character written with no colour set";
        screen[size_t(row) * columns + column] = {glyph, uint8_t(glyph == ' ' ? 0 : color)};
        backgrounds[size_t(row) * columns + column] = background;
        lastglyph = glyph;
        column = column + 1 < columns ? column + 1 : column;
    }
    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            uint8_t b = static_cast<uint8_t>(bytes[i]);
            if (b == 27 && bytes[i + 1] == '[') {
                i += 2;
                bool isprivate = bytes[i] == '?';
                i += isprivate;
                std::vector<int> p;
                int value = -1;
                while (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';') {
                    if (bytes[i] == ';') {
                        p.push_back(value < 0 ? 0 : value);
                        value = -1;
                    } else {
                        value = (value < 0 ? 0 : value * 10) + (bytes[i] - '0');
                    }
                    i++;
                }
                if (value >= 0) {
                    p.push_back(value);
                }
                if (!isprivate) {
                    csi(p, bytes[i]);
                }
                i++;
                continue;
            }
            int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            uint32_t glyph = length == 1 ? b : b & (0x3F >> (length - 1));
            for (int k = 1; k < length; k++) {
                glyph = (glyph << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
            }
            put(glyph);
            i += size_t(length);
        }
    }
    std::vector<reducedcell> area(const cellarea& a) const {
        std::vector<reducedcell> cells;
        for (int r = 0; r < a.rows; r++) {
            for (int c = 0; c < a.columns; c++) {
                cells.push_back(screen[size_t(a.top + r) * columns + a.left + c]);
            }
        }
        return cells;
    }
};

// Random cells, with runs of one cell as a zoomed-in surface has them.
std::vector<reducedcell> randomcells(std::mt19937* random, size_t count) {
    static const uint32_t glyphs[] = {' ', ' ', ' ', 0x2801, 0x28FF, 0x2580, 0x1FB00, 'x'};
    std::vector<reducedcell> cells(count);
    for (size_t i = 0; i < count; i++) {
        reducedcell& cell = cells[i];
        if (i > 0 && (*random)() % 3 == 0) {
            cell = cells[i - 1];
            continue;
        }
        cell.glyph = glyphs[(*random)() % 8];
        cell.color = cell.glyph == ' ' ? 0 : static_cast<uint8_t>(1 + (*random)() % 15);
    }
    return cells;
}

// Whether the bytes hold a repeat of the last character: ESC [ digits b.
bool hasrepeat(const std::string& out) {
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t end = at + 2;
        while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end]))) {
            end++;
        }
        if (end > at + 2 && end < out.size() && out[end] == 'b') {
            return true;
        }
    }
    return false;
}

// Both areas touch the right margin, where the cursor stops; in the larger one most cells
// change from frame to frame, so that 24-bit frames are tried colour by colour too.
TEST(CellPainter, ChangedCellsReachTheScreenAndNothingElseIsSent) {
    struct sizecase {
        int termcolumns, termrows;
        cellarea area;
        int changes;  // cells changed from one frame to the next
    } sizes[] = {{40, 12, {3, 1, 37, 10}, 12}, {160, 42, {5, 1, 155, 40}, 4000}};
    for (const sizecase& size : sizes) {
        for (int kind = 0; kind < 4; kind++) {
            colordepth depth = kind % 2 ? colors24bit : colors16;
            std::mt19937 random(7);
            const cellarea& area = size.area;
            size_t count = size_t(area.columns) * area.rows;
            cellpainter painter;
            startcellpainter(&painter, depth, size.termcolumns, area);
            painter.canrepeat = kind >= 2;
            miniterminal terminal(size.termcolumns, size.termrows);
            std::vector<reducedcell> cells = randomcells(&random, count);
            bool repeated = false;
            for (int frame = 0; frame < 40; frame++) {
                std::string out;
                paintcells(&painter, cells, &out);
                repeated = repeated || hasrepeat(out);
                terminal.feed(out);
                ASSERT_EQ(terminal.area(area), cells) << "frame " << frame;
                EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0u);
                EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
                std::vector<reducedcell> next = cells;
                for (int k = 0; k < size.changes; k++) {
                    std::vector<reducedcell> fresh = randomcells(&random, 1);
                    next[random() % next.size()] = fresh[0];
                }
                cells = next;
            }
            std::string again;
            paintcells(&painter, cells, &again);
            std::string unchanged;
            paintcells(&painter, cells, &unchanged);
            EXPECT_EQ(unchanged, "\x1b[?2026h\x1b[?2026l") << "an unchanged frame sends no cell";
            EXPECT_EQ(repeated, painter.canrepeat) << "runs repeated where the terminal can";
        }
    }
}

// A marker's colour at the start of every row of the surface's, in a frame of some
// kilobytes: in 16 colours each change is cheaper than a cursor move, in 24 bits the frame
// goes colour by colour, each colour set once.
TEST(CellPainter, TwentyFourBitColoursSetOnceWhereThatIsShorter) {
    const int columns = 80, rows = 40;
    std::vector<reducedcell> cells(size_t(columns) * rows, {0x2588, 1});
    for (int row = 0; row < rows; row++) {
        cells[size_t(row) * columns] = {0x2580, 2};
    }
    for (colordepth depth : {colors16, colors24bit}) {
        cellpainter painter;
        startcellpainter(&painter, depth, columns, {0, 0, columns, rows});
        std::string out;
        paintcells(&painter, cells, &out);
        miniterminal terminal(columns, rows);
        terminal.feed(out);
        EXPECT_EQ(terminal.area({0, 0, columns, rows}), cells);
        size_t colours = 0;
        for (const char* set : {"\x1b[38;2;", "\x1b[34m", "\x1b[32m"}) {
            for (size_t at = out.find(set); at != std::string::npos; at = out.find(set, at + 1)) {
                colours++;
            }
        }
        EXPECT_EQ(colours, depth == colors24bit ? 2u : size_t(2 * rows)) << out.size();
    }
}

TEST(CellPainter, ColoursInSixteenAndTwentyFourBits) {
    struct colourcase {
        colordepth depth;
        uint8_t color;
        const char* sequence;
    } cases[] = {
        {colors16, 1, "\x1b[34m"},
        {colors16, 4, "\x1b[31m"},
        {colors16, 6, "\x1b[33m"},
        {colors16, 3, "\x1b[36m"},
        {colors16, 9, "\x1b[94m"},
        {colors16, 12, "\x1b[91m"},
        {colors16, 14, "\x1b[93m"},
        {colors16, 15, "\x1b[97m"},
        {colors16, 8, "\x1b[90m"},
        {colors24bit, 1, "\x1b[38;2;0;0;170m"},
        {colors24bit, 6, "\x1b[38;2;170;85;0m"},
        {colors24bit, 14, "\x1b[38;2;255;255;85m"},
    };
    for (const colourcase& c : cases) {
        cellpainter painter;
        startcellpainter(&painter, c.depth, 10, {0, 0, 10, 1});
        std::vector<reducedcell> cells(10, {' ', 0});
        cells[4] = {0x2588, c.color};
        std::string out;
        paintcells(&painter, cells, &out);
        EXPECT_NE(out.find(c.sequence), std::string::npos) << int(c.color);
    }
    EXPECT_TRUE(termrepeats("xterm-256color", true));
    EXPECT_FALSE(termrepeats("xterm-256color", false)) << "a terminal that calls itself xterm";
    EXPECT_TRUE(termrepeats("xterm-kitty", false));
    EXPECT_TRUE(termrepeats("foot", false));
    EXPECT_FALSE(termrepeats("tmux-256color", false));
    EXPECT_FALSE(termrepeats("linux", false));
    EXPECT_FALSE(termrepeats("screen", false));
    EXPECT_FALSE(termrepeats("rxvt-unicode-256color", false));
    EXPECT_FALSE(termrepeats(nullptr, true));
    EXPECT_EQ(colordepthofenv("truecolor"), colors24bit);
    EXPECT_EQ(colordepthofenv("24bit"), colors24bit);
    EXPECT_EQ(colordepthofenv("yes"), colors16);
    EXPECT_EQ(colordepthofenv(nullptr), colors16);
}

TEST(CellPainter, CodePage437ConsoleGetsItsOwnBytes) {
    cellpainter painter;
    startcellpainter(&painter, colors16, 6, {0, 0, 6, 1}, true);
    std::vector<reducedcell> cells = {{0x2580, 1}, {0x2584, 1}, {0x2588, 1},
                                      {0x25BA, 1}, {'5', 1},    {0x2801, 1}};
    std::string out;
    paintcells(&painter, cells, &out);
    EXPECT_NE(out.find("\x1b[34m\xDF\xDC\xDB\x10"
                       "5?"),
              std::string::npos);
}

TEST(TerminalQuery, AnswersOfTheTerminals) {
    queryanswer kitty = parsequeryanswer("\x1b_Gi=31;OK\x1b\\\x1b[?62;c");
    EXPECT_TRUE(kitty.answered);
    EXPECT_TRUE(kitty.kitty);
    EXPECT_FALSE(kitty.sixel);
    queryanswer sixel = parsequeryanswer("\x1b[?62;4;9;22c");
    EXPECT_TRUE(sixel.answered && sixel.sixel && !sixel.kitty);
    queryanswer tmux = parsequeryanswer("\x1b[?1;2c");
    EXPECT_TRUE(tmux.answered && !tmux.sixel && !tmux.kitty);
    EXPECT_FALSE(parsequeryanswer("\x1b[?64;14c").sixel);
    EXPECT_FALSE(parsequeryanswer("\x1b_Gi=31;OK\x1b\\").answered);
    EXPECT_FALSE(parsequeryanswer("").answered);
    EXPECT_STREQ(attributesquery, "\x1b[c");
}

// A sixel image read back: colour registers chosen with #, six-pixel columns, repeats,
// carriage return and new band.
std::vector<int> decodesixel(const std::string& out, int* width, int* height) {
    size_t start = out.find("\x1bPq\"1;1;");
    EXPECT_NE(start, std::string::npos);
    size_t i = start + 8;
    *width = std::atoi(out.c_str() + i);
    *height = std::atoi(out.c_str() + out.find(';', i) + 1);
    std::vector<int> image(size_t(*width) * *height, -1);
    size_t end = out.find("\x1b\\", start);
    int color = 0, x = 0, band = 0;
    for (i = out.find('#', i); i < end;) {
        char c = out[i];
        if (c == '#') {
            color = std::atoi(out.c_str() + i + 1);
            i++;
            while (std::isdigit(static_cast<unsigned char>(out[i])) || out[i] == ';') {
                i++;
            }
        } else if (c == '$') {
            x = 0, i++;
        } else if (c == '-') {
            x = 0, band++, i++;
        } else {
            int repeat = 1;
            if (c == '!') {
                repeat = std::atoi(out.c_str() + i + 1);
                i++;
                while (std::isdigit(static_cast<unsigned char>(out[i]))) {
                    i++;
                }
                c = out[i];
            }
            int bits = c - 63;
            for (int r = 0; r < repeat; r++, x++) {
                for (int k = 0; k < 6; k++) {
                    int y = band * 6 + k;
                    if ((bits & (1 << k)) && y < *height && x < *width) {
                        image[size_t(y) * *width + x] = color;
                    }
                }
            }
            i++;
        }
    }
    return image;
}

TEST(PixelPainting, SixelImageIsTheFrameScaled) {
    canvas screen = wireframe(640, 350);
    std::string out;
    paintsixel(screen.pixels.data(), 640, 350, {2, 0, 40, 15}, 320, 240, true, &out);
    int width = 0, height = 0;
    std::vector<int> image = decodesixel(out, &width, &height);
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    int wrong = 0;
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 320; x++) {
            int source = screen.pixels[size_t(y * 350 / 240) * 640 + x * 2];
            wrong += image[size_t(y) * 320 + x] != source;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(out.find("\x1b[1;3H\x1bPq"), std::string::npos) << "placed at the area";
    EXPECT_NE(out.find("\x1b[0;40m\x1b[2J"), std::string::npos) << "black around the image";
}

// The kitty image's payload, chunk by chunk, back to its RGB bytes.
std::vector<uint8_t> kittyrgb(const std::string& out, size_t size) {
    std::string base64;
    for (size_t at = out.find("\x1b_G"); at != std::string::npos; at = out.find("\x1b_G", at + 1)) {
        size_t semicolon = out.find(';', at);
        size_t end = out.find("\x1b\\", at);
        if (out.compare(at, 6, "\x1b_Ga=d") != 0) {
            base64 += out.substr(semicolon + 1, end - semicolon - 1);
        }
    }
    std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> packed;
    uint32_t group = 0;
    int bits = 0;
    for (char c : base64) {
        if (c == '=') {
            break;
        }
        group = (group << 6) | uint32_t(digits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            packed.push_back(static_cast<uint8_t>(group >> bits));
        }
    }
    std::vector<uint8_t> rgbbytes(size);
    uLongf length = rgbbytes.size();
    EXPECT_EQ(uncompress(rgbbytes.data(), &length, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(length, rgbbytes.size());
    return rgbbytes;
}

// At its own size and twice it: every pixel of the frame a square of the image, the image
// centred to the pixel.
TEST(PixelPainting, KittyImageIsTheFrameInRgbAtAWholeScale) {
    struct kittycase {
        int columns, rows, cellwidth, cellheight;
        const char* header;
        const char* cursor;
    } cases[] = {
        {100, 40, 9, 18, "a=T,f=24,o=z,i=1,q=2,C=1,s=640,v=480,X=4,Y=12,", "\x1b[7;15H"},
        {160, 50, 8, 20, "a=T,f=24,o=z,i=1,q=2,C=1,s=1280,v=960,X=0,Y=0,", "\x1b[2;1H"},
    };
    canvas screen = wireframe(640, 480);
    for (const kittycase& c : cases) {
        imageplace place = fitimage(c.columns, c.rows, c.cellwidth, c.cellheight, 640, 4, 3, 4096);
        std::string out;
        paintkitty(screen.pixels.data(), 640, 480, place, false, &out);
        EXPECT_NE(out.find(c.header), std::string::npos) << c.header;
        EXPECT_NE(out.find(std::string(c.cursor) + "\x1b_Ga=T"), std::string::npos) << c.header;
        std::vector<uint8_t> rgbbytes = kittyrgb(out, size_t(place.width) * place.height * 3);
        int wrong = 0;
        for (int y = 0; y < place.height; y++) {
            for (int x = 0; x < place.width; x++) {
                const uint8_t* expected =
                    vgapalette[screen.pixels[size_t(y / place.scale) * 640 + x / place.scale]];
                wrong +=
                    std::memcmp(&rgbbytes[3 * (size_t(y) * place.width + x)], expected, 3) != 0;
            }
        }
        EXPECT_EQ(wrong, 0) << c.header;
    }
}

// An image's place where a case of the fit tables puts it, and within the terminal's pixels.
template <typename fitcase>
void expectplacedinside(const imageplace& place, const fitcase& c) {
    EXPECT_EQ(place.area.left, c.left) << c.columns << "x" << c.rows;
    EXPECT_EQ(place.area.top, c.top);
    EXPECT_EQ(place.offsetx, c.offsetx);
    EXPECT_EQ(place.offsety, c.offsety);
    EXPECT_LE(place.area.left * c.cellwidth + place.offsetx + place.width, c.columns * c.cellwidth);
    EXPECT_LE(place.area.top * c.cellheight + place.offsety + place.height, c.rows * c.cellheight);
}

TEST(PixelPainting, ImageAtTheLargestWholeScaleThatFitsCentred) {
    struct fitcase {
        int columns, rows, cellwidth, cellheight, screenwidth;
        int scale, width, height, left, top, offsetx, offsety;
    } cases[] = {
        {160, 49, 8, 20, 640, 2, 1280, 960, 0, 0, 0, 10},
        {100, 40, 9, 18, 640, 1, 640, 480, 14, 6, 4, 12},
        // A 1920 x 1080 screen: twice, not 2.25 times.
        {240, 60, 8, 18, 640, 2, 1280, 960, 40, 3, 0, 6},
        // Too small for the frame at its own size: no image.
        {80, 23, 6, 13, 640, 0, 0, 0, 0, 0, 0, 0},
        // A terminal that claims 65535 x 65535 pixels: at most 4096 along a side.
        {160, 49, 409, 1337, 640, 6, 3840, 2880, 75, 23, 125, 565},
    };
    for (const fitcase& c : cases) {
        imageplace place =
            fitimage(c.columns, c.rows, c.cellwidth, c.cellheight, c.screenwidth, 4, 3, 4096);
        EXPECT_EQ(place.scale, c.scale) << c.columns << "x" << c.rows;
        EXPECT_EQ(place.width, c.width);
        EXPECT_EQ(place.height, c.height);
        if (c.scale > 0) {
            expectplacedinside(place, c);
        }
    }
}

// A terminal that erases to its own background (GNU screen on a light terminal): every cell
// of the area still ends up black behind the picture, frame after frame, the blank ones too,
// where a painter trusting the erase leaves them in the terminal's colour.
TEST(CellPainter, EveryCellBlackWhereTheEraseIsNotInColour) {
    const int columns = 40, rows = 12;
    const cellarea area = {0, 1, columns, 10};
    for (colordepth depth : {colors16, colors24bit}) {
        for (bool trusted : {false, true}) {
            std::mt19937 random(11);
            cellpainter painter;
            startcellpainter(&painter, depth, columns, area);
            painter.erasesincolour = trusted;
            miniterminal terminal(columns, rows);
            terminal.erasesincolour = false;
            size_t lightcells = 0, mostlight = 0;
            for (int frame = 0; frame < 12; frame++) {
                std::vector<reducedcell> cells =
                    randomcells(&random, size_t(area.columns) * area.rows);
                if (frame == 5) {
                    painter.valid = false;  // a new size, a return from a stop
                }
                std::string out;
                paintcells(&painter, cells, &out);
                terminal.feed(out);
                ASSERT_EQ(terminal.area(area), cells) << "frame " << frame;
                lightcells = 0;
                for (int r = 0; r < area.rows; r++) {
                    for (int c = 0; c < area.columns; c++) {
                        lightcells += terminal.backgrounds[size_t(area.top + r) * columns + c] != 0;
                    }
                }
                if (!trusted) {
                    ASSERT_EQ(lightcells, 0u) << "frame " << frame << ", depth " << depth;
                }
                mostlight = std::max(mostlight, lightcells);
            }
            if (trusted) {
                EXPECT_GT(mostlight, 0u) << "a painter that trusts the erase shows the fault";
            }
        }
    }
}

TEST(CellPainter, TerminalsThatEraseInColour) {
    const struct {
        const char* term;
        bool intmux, inscreen, erases;
    } cases[] = {
        {"xterm-256color", false, false, true},
        {"xterm-kitty", false, false, true},
        {"foot", false, false, true},
        {"alacritty", false, false, true},
        {"rxvt-unicode-256color", false, false, true},
        {"linux", false, false, true},
        {"st-256color", false, false, true},
        {"tmux-256color", true, false, true},
        {"screen-256color", true, false, true},  // tmux's default TERM
        {"screen-256color", false, true, false},
        {"screen", false, true, false},
        {"xterm-256color", false, true, false},  // GNU screen, whatever TERM says
        {"vt220", false, false, false},
        {"someterm", false, false, false},
        {nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(termerasesincolour(c.term, c.intmux, c.inscreen), c.erases)
            << (c.term ? c.term : "(unset)") << c.intmux << c.inscreen;
    }
}

// Braille unless only the PC's own characters can be counted on; sextants, which few fonts
// have, never by default.
TEST(CellGlyphs, DefaultCellsByTheTerminal) {
    const struct {
        const char* term;
        bool cp437;
        cellmode mode;
    } cases[] = {
        {"xterm-256color", false, cellbraille},
        {"xterm-kitty", false, cellbraille},
        {"tmux-256color", false, cellbraille},
        {"screen", false, cellbraille},
        {nullptr, false, cellbraille},
        {"xterm-256color", true, cellhalf},
        {"linux", false, cellhalf},
        {"vt220", false, cellhalf},
        {"vt100", false, cellhalf},
        {"ansi", false, cellhalf},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultcellmode(c.term, c.cp437), c.mode) << (c.term ? c.term : "(unset)");
    }
}

// Around the image, true black in 24-bit colour (a terminal's palette black need not be
// black), the palette's in 16 colours, as the cells have it.
TEST(PixelPainting, ImagesFramedInTheBlackOfTheColourDepth) {
    canvas screen = wireframe(640, 480);
    imageplace place = fitimage(100, 40, 9, 18, 640, 4, 3, 4096);
    for (colordepth depth : {colors16, colors24bit}) {
        const char* black =
            depth == colors24bit ? "\x1b[0;48;2;0;0;0m\x1b[2J" : "\x1b[0;40m\x1b[2J";
        std::string kitty, sixel;
        paintkitty(screen.pixels.data(), 640, 480, place, true, &kitty, depth);
        paintsixel(screen.pixels.data(), 640, 480, place.area, 640, 480, true, &sixel, depth);
        EXPECT_NE(kitty.find(black), std::string::npos) << depth;
        EXPECT_NE(sixel.find(black), std::string::npos) << depth;
        EXPECT_EQ(kitty.find("\x1b[0;40m") != std::string::npos, depth == colors16);
        EXPECT_EQ(sixel.find("\x1b[0;40m") != std::string::npos, depth == colors16);
    }
}

// Where the frame does not fit at its own size (80 x 24 cells of 8 x 16 pixels, 640 x 384),
// the largest 4:3 image that fits, centred; nothing where the cells' size is unknown.
TEST(PixelPainting, ReducedImageIsTheLargestThatFits) {
    const struct {
        int columns, rows, cellwidth, cellheight;
        int width, height, left, top, offsetx, offsety;
    } cases[] = {
        {80, 24, 8, 16, 512, 384, 8, 0, 0, 0},  {80, 23, 8, 16, 490, 367, 9, 0, 3, 0},
        {100, 30, 6, 13, 520, 390, 6, 0, 4, 0}, {160, 49, 3, 13, 480, 360, 0, 10, 0, 8},
        {0, 24, 8, 16, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        imageplace place =
            fitimagereduced(c.columns, c.rows, c.cellwidth, c.cellheight, 4, 3, 1000);
        EXPECT_EQ(place.scale, 0);
        EXPECT_EQ(place.width, c.width) << c.columns << "x" << c.rows;
        EXPECT_EQ(place.height, c.height) << c.columns << "x" << c.rows;
        if (c.width > 0) {
            expectplacedinside(place, c);
        }
    }
}

// The reduced image of the viewer's frame: no line one pixel wide vanishes (every pixel of the
// image over a lit pixel of the frame is lit), the rare colours of the markers and axes win
// over the surface's, and a frame at its own size or a whole multiple is itself.
TEST(PixelPainting, ReducedFrameKeepsEveryLineAndTheRareColours) {
    canvas screen = wireframe(640, 480);
    screen.line(100, 100, 101, 101, 12);  // a marker over the surface
    for (int size : {512, 320, 200}) {
        int width = size, height = size * 3 / 4;
        std::vector<uint8_t> image;
        scaleframe(screen.pixels.data(), 640, 480, width, height, &image);
        ASSERT_EQ(image.size(), size_t(width) * height);
        int dark = 0;
        for (int y = 0; y < 480; y++) {
            for (int x = 0; x < 640; x++) {
                dark += screen.pixels[size_t(y) * 640 + x] != 0 &&
                        image[size_t(dotof(y, height, 480)) * width + dotof(x, width, 640)] == 0;
            }
        }
        EXPECT_EQ(dark, 0) << size;
        EXPECT_EQ(image[size_t(dotof(100, height, 480)) * width + dotof(100, width, 640)], 12)
            << size;
    }
    for (int scale : {1, 2}) {
        std::vector<uint8_t> image;
        scaleframe(screen.pixels.data(), 640, 480, 640 * scale, 480 * scale, &image);
        int wrong = 0;
        for (int y = 0; y < 480 * scale; y++) {
            for (int x = 0; x < 640 * scale; x++) {
                wrong += image[size_t(y) * 640 * scale + x] !=
                         screen.pixels[size_t(y / scale) * 640 + x / scale];
            }
        }
        EXPECT_EQ(wrong, 0) << scale;
    }
}

TEST(TerminalQuery, StatusReportAnswered) {
    EXPECT_STREQ(statusquery, "\x1b[5n");
    EXPECT_TRUE(parsequeryanswer("\x1b[?0u\x1b[0n\x1b[?62;c").status);
    EXPECT_TRUE(parsequeryanswer("\x1b[0n\x1b[?1;2c").status);
    EXPECT_FALSE(parsequeryanswer("\x1b[?62;4c").status);
    EXPECT_FALSE(parsequeryanswer("").status);
}

}  // namespace

// A mouse report's cell as the screen pixel under its middle, with half a cell as its reach:
// through the picture's cells, or through an image's pixels.
TEST(TerminalMouse, ReportsAreEventsInTheScreensPixels) {
    const mouseplace cells = {13, 0, 133, 50, 1, 1};        // 160 x 50 cells of 1 x 2
    const mouseplace image = {105, 40, 1280, 960, 10, 20};  // kitty, 2x, offsets 5 and 0
    const mouseplace egacells = {0, 1, 80, 22, 1, 1};       // 80 x 24, EGA
    const struct {
        const char* what;
        mousereport report;
        const mouseplace* place;
        int16_t height;
        bool pressed;
        bool event;
        pointerevent expected;
    } cases[] = {
        {"a press in the picture's first cell",
         {0, 14, 1, false},
         &cells,
         480,
         false,
         true,
         {.action = pointerdown, .x = 2, .y = 4, .reachx = 3, .reachy = 5}},
        {"its last cell",
         {0, 146, 50, false},
         &cells,
         480,
         false,
         true,
         {.action = pointerdown, .x = 637, .y = 475, .reachx = 3, .reachy = 5}},
        {"left of the picture",
         {0, 13, 1, false},
         &cells,
         480,
         false,
         true,
         {.action = pointerdown, .x = -3, .y = 4, .reachx = 3, .reachy = 5}},
        {"another button, with Shift and Ctrl",
         {2 + 4 + 16, 80, 26, false},
         &cells,
         480,
         false,
         true,
         {.action = pointerdown, .primary = false, .x = 320, .y = 244, .reachx = 3, .reachy = 5}},
        {"a release",
         {0, 80, 26, true},
         &cells,
         480,
         true,
         true,
         {.action = pointerup, .x = 320, .y = 244, .reachx = 3, .reachy = 5}},
        {"the older form's release, which names no button",
         {3, 80, 26, true},
         &cells,
         480,
         true,
         true,
         {.action = pointerup, .x = 320, .y = 244, .reachx = 3, .reachy = 5}},
        {"a drag",
         {32, 80, 26, false},
         &cells,
         480,
         true,
         true,
         {.action = pointermove, .x = 320, .y = 244, .reachx = 3, .reachy = 5}},
        {"a motion with no button held while pressed",
         {35, 80, 26, false},
         &cells,
         480,
         true,
         true,
         {.action = pointercancel, .x = 320, .y = 244, .reachx = 3, .reachy = 5}},
        {"a motion with no button held",
         {35, 80, 26, false},
         &cells,
         480,
         false,
         true,
         {.action = pointermove, .x = 320, .y = 244, .reachx = 3, .reachy = 5}},
        {"the wheel up",
         {64, 1, 1, false},
         &cells,
         480,
         false,
         true,
         {.action = pointerwheel, .notches = 1}},
        {"the wheel down with Alt",
         {65 + 8, 1, 1, false},
         &cells,
         480,
         false,
         true,
         {.action = pointerwheel, .notches = -1}},
        {"the wheel sideways", {66, 1, 1, false}, &cells, 480, false, false, {}},
        {"a wheel's release", {64, 1, 1, true}, &cells, 480, false, false, {}},
        {"button 8", {128, 1, 1, false}, &cells, 480, false, false, {}},
        {"a press of no button", {3, 1, 1, false}, &cells, 480, false, false, {}},
        {"a cell of an image",
         {0, 11, 3, false},
         &image,
         480,
         false,
         true,
         {.action = pointerdown, .x = 0, .y = 5, .reachx = 3, .reachy = 5}},
        {"an image's far cell",
         {0, 138, 50, false},
         &image,
         480,
         false,
         true,
         {.action = pointerdown, .x = 635, .y = 475, .reachx = 3, .reachy = 5}},
        {"EGA rows",
         {0, 1, 2, false},
         &egacells,
         350,
         false,
         true,
         {.action = pointerdown, .x = 4, .y = 7, .reachx = 4, .reachy = 8}},
        {"a cell far out",
         {0, 99999, 99999, false},
         &cells,
         480,
         false,
         true,
         {.action = pointerdown, .x = 481133, .y = 959985, .reachx = 3, .reachy = 5}},
    };
    for (const auto& c : cases) {
        pointerevent event;
        ASSERT_EQ(mousepointerevent(c.report, *c.place, 640, c.height, c.pressed, &event), c.event)
            << c.what;
        if (!c.event) {
            continue;
        }
        EXPECT_EQ(event.action, c.expected.action) << c.what;
        if (event.action == pointerwheel) {
            EXPECT_EQ(event.notches, c.expected.notches) << c.what;
            continue;
        }
        EXPECT_EQ(event.primary, c.expected.primary) << c.what;
        EXPECT_EQ(event.x, c.expected.x) << c.what;
        EXPECT_EQ(event.y, c.expected.y) << c.what;
        EXPECT_EQ(event.reachx, c.expected.reachx) << c.what;
        EXPECT_EQ(event.reachy, c.expected.reachy) << c.what;
    }
}

// The terminal device itself, on a pseudo-terminal whose other end the test plays: what the
// terminal is told, which answers it acts on, keys, a new size, and the terminal given back.
namespace {

struct faketerminal {
    int master = -1;
    pid_t child = -1;
    int results = -1;  // what the child found, one line per step
    std::string seen;  // everything the device wrote

    // Takes what the device has written so far.
    void readscreen() {
        pollfd in = {master, POLLIN, 0};
        while (poll(&in, 1, 0) > 0) {
            char bytes[65536];
            ssize_t got = read(master, bytes, sizeof bytes);
            if (got <= 0) {
                break;
            }
            seen.append(bytes, size_t(got));
        }
    }
    // Reads the device's output until it holds text (after what was seen before), for up to
    // five seconds.
    bool waitfor(const std::string& text, size_t from = 0) {
        for (int i = 0; i < 500; i++) {
            readscreen();
            if (seen.find(text, from) != std::string::npos) {
                return true;
            }
            pollfd in = {master, POLLIN, 0};
            poll(&in, 1, 10);
        }
        readscreen();
        return seen.find(text, from) != std::string::npos;
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // The child's next line, or what it had of one after five seconds. The screen is read
    // meanwhile, as a terminal would: a device whose frame fills the pseudo-terminal's buffer
    // waits for it to drain before it reads the next key (slow under an emulator).
    std::string result() {
        std::string line;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            readscreen();
            pollfd in[2] = {{results, POLLIN, 0}, {master, POLLIN, 0}};
            if (poll(in, 2, 10) <= 0 || !(in[0].revents & (POLLIN | POLLHUP))) {
                continue;
            }
            char c;
            if (read(results, &c, 1) != 1) {
                break;
            }
            if (c == '\n') {
                return line;
            }
            line.push_back(c);
        }
        return line;
    }
};

void report(int fd, const std::string& line) {
    std::string text = line + "\n";
    ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;
}

// The child: the device configured as a run starts it, opened on the pseudo-terminal, a
// frame, keys until Esc, closed.
void runterminaldevice(int results, const devicesettings& settings = devicesettings()) {
    terminalbackend.configure(settings);
    struct termios before;
    tcgetattr(0, &before);
    canvas screen = wireframe(640, 480);
    report(results, "open " + std::to_string(terminalbackend.open(640, 480)));
    terminalbackend.present(screen.pixels.data());
    pointermarkers markers;  // point 1 in the middle of the screen
    markers.count = 1;
    markers.x[0] = 320;
    markers.y[0] = 240;
    terminalbackend.pointertargets(markers);
    for (int key = terminalbackend.readkey(); key != 27 && key != keyquit;
         key = terminalbackend.readkey()) {
        report(results, "key " + std::to_string(key));
    }
    terminalbackend.close();
    struct termios after;
    tcgetattr(0, &after);
    bool same = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
                std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
    report(results, std::string("termios ") + (same ? "same" : "changed"));
}

// body(results) on a pseudo-terminal of its own, which the test plays (pty.h); standard error
// into errors when named.
template <typename body>
faketerminal launchfake(struct winsize size, const std::vector<std::string>& environment,
                        const std::string& errors, body run) {
    ptylaunch launch;
    launch.size = size;
    launch.errors = errors;
    launch.environment = environment;
    ptychild child = launchonpty(launch, run);
    EXPECT_GT(child.pid, 0) << "launched on a pseudo-terminal";
    close(child.slave);  // the child's end of the terminal is its own
    faketerminal fake;
    fake.master = child.master;
    fake.child = child.pid;
    fake.results = child.results;
    return fake;
}

faketerminal startfake(unsigned short xpixels, unsigned short ypixels,
                       const char* termname = "xterm-256color") {
    return launchfake({50, 160, xpixels, ypixels}, {"TERM=" + std::string(termname)}, "",
                      [](int results) { runterminaldevice(results); });
}

// Esc, and the terminal given back as it was found; the child's largest memory, in kilobytes.
long finish(faketerminal* fake) {
    fake->send("\x1b");
    EXPECT_TRUE(fake->waitfor("\x1b[?1049l")) << "alternate screen left";
    EXPECT_EQ(fake->result(), "termios same");
    int status = 0;
    struct rusage usage = {};
    bool reaped = false;
    for (int i = 0; i < 500 && !reaped; i++) {
        reaped = wait4(fake->child, &status, WNOHANG, &usage) == fake->child;
        if (!reaped) {
            usleep(10000);
        }
    }
    if (!reaped) {
        kill(fake->child, SIGKILL);
        waitpid(fake->child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    size_t left = fake->seen.rfind("\x1b[?1049l");
    EXPECT_NE(fake->seen.rfind("\x1b[?25h"), std::string::npos);
    EXPECT_LT(fake->seen.rfind("\x1b[?25h"), left) << "cursor shown before leaving";
    close(fake->master);
    close(fake->results);
    return usage.ru_maxrss;
}

}  // namespace

// What the terminal answers to the start-up query (or that it answers nothing, or what its
// name says) decides what the device asks and how it shows the first frame.
TEST(TerminalDevice, TheAnswersAndTheNameDecideWhatIsAskedAndShown) {
    const std::string sixelanswer = "\x1b[?62;4;22c";
    const struct {
        const char* what;
        const char* term;
        unsigned short xpixels, ypixels;           // the terminal's pixels, 0 when it says none
        std::string answer;                        // sent once the query is seen; empty: nothing
        std::vector<std::string> asked, notasked;  // in what came before the answer
        std::string frame;                         // the sign of the first frame
        std::vector<std::string> shown, notshown;  // in everything the device wrote
        int typedmeanwhile;                        // a key sent with the answer, or 0
        long largestkilobytes;                     // the child's memory at most, or 0
    } cases[] = {
        {"nobody answers: cells after the time allowed",
         "xterm-256color",
         0,
         0,
         "",
         {"\x1b[?1049h\x1b[?25l", "\x1b_Gi=31,"},
         {},
         "\x1b[?2026l",
         {"\xe2\xa0"},
         {"\x1b[6n", "\x1b_Ga="},
         0,
         0},
        {"kitty answers: images, removed at the end",
         "xterm-256color",
         1280,
         1000,
         "\x1b_Gi=31;OK\x1b\\\x1b[?62;c",
         {"\x1b_Gi=31,"},
         {},
         "a=T,f=24,o=z,i=1,q=2,C=1,s=1280,v=960,",
         {"\x1b_Ga=d,d=A"},
         {},
         0,
         0},
        // tmux and screen would keep a kitty query as the window's title.
        {"tmux: no kitty query",
         "tmux-256color",
         0,
         0,
         "",
         {},
         {"\x1b_G"},
         "\x1b[?2026l",
         {},
         {"\x1b_G"},
         0,
         0},
        {"screen inside xterm: no kitty query",
         "screen.xterm-256color",
         0,
         0,
         "",
         {},
         {"\x1b_G"},
         "\x1b[?2026l",
         {},
         {"\x1b_G"},
         0,
         0},
        {"screen: no kitty query",
         "screen",
         0,
         0,
         "",
         {},
         {"\x1b_G"},
         "\x1b[?2026l",
         {},
         {"\x1b_G"},
         0,
         0},
        // No answer to the keyboard protocol's query: it is neither pushed nor popped.
        {"sixel with the cell's size: at most 1000 pixels a side",
         "xterm-256color",
         1280,
         1000,
         sixelanswer,
         {},
         {},
         "\x1bPq\"1;1;640;480#",
         {},
         {"\x1b[>1u", "\x1b[<u"},
         0,
         0},
        // Smaller than the frame at its own size: cells, whose texts stay readable.
        {"sixel, 3 x 13 pixels a cell: cells",
         "xterm-256color",
         480,
         650,
         sixelanswer,
         {},
         {},
         "\x1b[?2026l",
         {"\xe2\xa0"},
         {"\x1bPq"},
         0,
         0},
        // As large as xterm shows (1000 pixels a side), soon, and the memory stays small.
        {"sixel, 65535 x 65535 pixels claimed: a bounded image",
         "xterm-256color",
         65535,
         65535,
         sixelanswer,
         {},
         {},
         "\x1bPq\"1;1;640;480#",
         {"\x1b\\\x1b[?2026l"},
         {},
         0,
         200 * 1024},
        {"sixel without the cell's size: cells, and a key typed meanwhile counts",
         "xterm-256color",
         0,
         0,
         "\x1b[?62;4c\x1bOQ",
         {},
         {},
         "\x1b[?2026l",
         {"\xe2\xa0"},
         {"\x1bPq"},
         ext(60),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        faketerminal fake = startfake(c.xpixels, c.ypixels, c.term);
        ASSERT_TRUE(fake.waitfor("\x1b[c")) << "the query ends with the device attributes";
        for (const std::string& part : c.asked) {
            EXPECT_NE(fake.seen.find(part), std::string::npos) << "asked: " << part;
        }
        for (const std::string& part : c.notasked) {
            EXPECT_EQ(fake.seen.find(part), std::string::npos) << "not asked: " << part;
        }
        if (!c.answer.empty()) {
            fake.send(c.answer);
        }
        EXPECT_EQ(fake.result(), "open 1");
        ASSERT_TRUE(fake.waitfor(c.frame)) << "the first frame";
        if (c.typedmeanwhile != 0) {
            EXPECT_EQ(fake.result(), "key " + std::to_string(c.typedmeanwhile));
        }
        long kilobytes = finish(&fake);
        for (const std::string& part : c.shown) {
            EXPECT_NE(fake.seen.find(part), std::string::npos) << "shown: " << part;
        }
        for (const std::string& part : c.notshown) {
            EXPECT_EQ(fake.seen.find(part), std::string::npos) << "not shown: " << part;
        }
        if (c.largestkilobytes > 0) {
            EXPECT_LT(kilobytes, c.largestkilobytes) << "kilobytes at the most";
        }
    }
}

// Keys on a terminal that answers nothing, and a new size: the frame drawn again on a
// cleared screen.
TEST(TerminalDevice, SilentTerminalReadsKeysAndRedrawsANewSize) {
    faketerminal fake = startfake(0, 0);
    ASSERT_TRUE(fake.waitfor("\x1b[c"));
    EXPECT_EQ(fake.result(), "open 1");
    ASSERT_TRUE(fake.waitfor("\x1b[?2026l"));
    fake.send("\x1bOP");
    EXPECT_EQ(fake.result(), "key " + std::to_string(ext(59)));
    fake.send("\x1b[15;3~");
    EXPECT_EQ(fake.result(), "key " + std::to_string(ext(108)));
    size_t before = fake.seen.size();
    struct winsize size = {30, 100, 0, 0};
    ioctl(fake.master, TIOCSWINSZ, &size);
    EXPECT_TRUE(fake.waitfor("\x1b[2J", before));
    EXPECT_TRUE(fake.waitfor("\x1b[?2026l", before));
    finish(&fake);
}

// A terminal that answers the kitty keyboard protocol's query gets the protocol pushed on the
// alternate screen and popped before it is left, on a stop as at the end. With it, Esc comes
// as a sequence of its own, so an arrow whose bytes arrive 200 ms apart is still the arrow.
TEST(TerminalDevice, KittyKeyboardAnswerPushesTheProtocolAndASplitArrowStaysAnArrow) {
    faketerminal fake = startfake(0, 0);
    ASSERT_TRUE(fake.waitfor("\x1b[c"));
    size_t query = fake.seen.find("\x1b[?u");
    ASSERT_NE(query, std::string::npos) << "the keyboard protocol asked for";
    EXPECT_LT(query, fake.seen.find("\x1b[c")) << "before the device attributes";
    fake.send("\x1b[?0u\x1b[?62;c");
    EXPECT_EQ(fake.result(), "open 1");
    ASSERT_TRUE(fake.waitfor("\x1b[>1u"));
    EXPECT_LT(fake.seen.find("\x1b[?1049h"), fake.seen.find("\x1b[>1u"));
    ASSERT_TRUE(fake.waitfor("\x1b[?2026l")) << "the first frame";
    fake.send("\x1b");
    usleep(200000);
    fake.send("[A");
    EXPECT_EQ(fake.result(), "key " + std::to_string(ext(72)));
    // Stopped (the device's process group is orphaned here, so it goes on at once): popped
    // with the terminal given back, pushed again when taken back.
    size_t beforestop = fake.seen.size();
    kill(fake.child, SIGTSTP);
    ASSERT_TRUE(fake.waitfor("\x1b[<u", beforestop));
    size_t popped = fake.seen.find("\x1b[<u", beforestop);
    EXPECT_LT(popped, fake.seen.find("\x1b[?1049l", beforestop));
    ASSERT_TRUE(fake.waitfor("\x1b[>1u", popped));
    size_t pushed = fake.seen.find("\x1b[>1u", popped);
    ASSERT_TRUE(fake.waitfor("\x1b[?2026l", pushed)) << "the frame drawn again";
    fake.send("\x1b[99;5u");  // Ctrl-C, a key now, ends the program as SIGINT would
    ASSERT_TRUE(fake.waitfor("\x1b[?1049l", pushed));
    size_t left = fake.seen.rfind("\x1b[?1049l");
    size_t lastpop = fake.seen.rfind("\x1b[<u");
    EXPECT_GT(lastpop, popped);
    EXPECT_LT(lastpop, left);
    finish(&fake);
}

// Keys pasted faster than they are taken, more than the queue of decoded keys holds: the
// readers stop reading while it is full, the rest waits in the terminal, and every key
// arrives in order. Here behind the start-up query, whose answer comes after them.
TEST(TerminalDevice, KeysBeyondTheQueueWaitInTheTerminalAndAllArrive) {
    const int pasted = 3000;
    faketerminal fake = startfake(0, 0);
    ASSERT_TRUE(fake.waitfor("\x1b[c"));
    fake.send(std::string(pasted, 'h') + "\x1b[0n\x1b[?62;c");
    EXPECT_EQ(fake.result(), "open 1");
    int arrived = 0;
    while (arrived < pasted && fake.result() == "key 104") {
        arrived++;
    }
    EXPECT_EQ(arrived, pasted);
    finish(&fake);
}

// The same for the reads that only look for the terminal's answers among the keys (flow
// control polls between frames): nothing read beyond what the queue takes.
TEST(TerminalKeys, PollingReadsNoMoreThanTheQueueTakes) {
    const int pasted = 3000;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string keys(pasted, 'h');
    ASSERT_EQ(write(ends[1], keys.data(), keys.size()), ssize_t(keys.size()));
    close(ends[1]);
    pollterminalkeys(ends[0]);
    int arrived = 0;
    while (readterminalkey(ends[0]) == 'h') {
        arrived++;
    }
    EXPECT_EQ(arrived, pasted);
    close(ends[0]);
}

// ---- The terminal's traits: the environment, the run's choices and the answers ------------
namespace {

// The traits as words, so that a case states all of them and a difference reads plainly.
std::string describe(const terminaltraits& t) {
    static const char* const multiplexers[] = {"none", "tmux", "screen"};
    static const char* const images[] = {"none", "kitty", "sixel"};
    static const char* const families[] = {"xterm", "rxvt", "linux"};
    static const char* const cells[] = {"half", "quadrant", "sextant", "braille"};
    std::string words = t.usable ? "usable" : "unusable";
    words += std::string(" between:") + multiplexers[t.between];
    words += t.askkittyimages ? " kittyquery" : "";
    words += t.erasesincolour ? " erasecolour" : "";
    words += t.alternatescreen ? " alternate" : "";
    words += std::string(" cells:") + cells[t.cells];
    words += t.depth == colors24bit ? " 24bit" : " 16colours";
    words += t.canrepeat ? " repeat" : "";
    words += std::string(" images:") + images[t.images];
    words += t.reducedimage ? " reduced" : "";
    words += std::string(" keys:") + families[t.keys];
    words += t.kittykeys ? " kittykeys" : "";
    words += t.remote ? " remote" : "";
    words += " roundtrip:" + std::to_string(t.roundtripms) + "/" + std::to_string(t.keyroundtripms);
    words += t.answersstatus ? " status" : "";
    return words;
}

}  // namespace

TEST(TerminalTraits, FromTheEnvironmentTheChoicesAndTheAnswers) {
    const std::string sixelstatus = "\x1b[0n\x1b[?62;4;22c";
    const struct {
        const char* what;
        terminalenvironment environment;
        terminalchoices choices;
        const char* answer;  // the bytes the query brought back; null: not asked yet
        int roundtripms;
        const char* traits;
    } cases[] = {
        {"xterm, before the query",
         {.term = "xterm-256color"},
         {},
         nullptr,
         -1,
         "usable between:none kittyquery erasecolour alternate cells:braille 16colours "
         "images:none keys:xterm roundtrip:-1/-1"},
        {"xterm that answered nothing",
         {.term = "xterm-256color"},
         {},
         "",
         -1,
         "usable between:none kittyquery erasecolour alternate cells:braille 16colours "
         "images:none keys:xterm roundtrip:-1/-1"},
        {"real xterm in 24-bit colour: sixel, status, keyboard protocol",
         {.term = "xterm-256color", .colorterm = "truecolor", .realxterm = true},
         {},
         "\x1b[?1u\x1b[0n\x1b[?62;4;22c",
         12,
         "usable between:none kittyquery erasecolour alternate cells:braille 24bit repeat "
         "images:sixel keys:xterm kittykeys roundtrip:12/12 status"},
        {"kitty images",
         {.term = "xterm-kitty"},
         {},
         "\x1b_Gi=31;OK\x1b\\\x1b[?62;c",
         3,
         "usable between:none kittyquery erasecolour alternate cells:braille 16colours repeat "
         "images:kitty keys:xterm roundtrip:3/3"},
        {"kitty images reduced when too large",
         {.term = "xterm-kitty"},
         {.reducedimage = true},
         "\x1b_Gi=31;OK\x1b\\\x1b[?62;c",
         3,
         "usable between:none kittyquery erasecolour alternate cells:braille 16colours repeat "
         "images:kitty reduced keys:xterm roundtrip:3/3"},
        {"cells named: never images",
         {.term = "xterm-kitty"},
         {.cells = "half"},
         "\x1b_Gi=31;OK\x1b\\\x1b[?62;c",
         3,
         "usable between:none kittyquery erasecolour alternate cells:half 16colours repeat "
         "images:none keys:xterm roundtrip:3/3"},
        {"cells named wrongly: still never images",
         {.term = "xterm-256color"},
         {.cells = "hexagons"},
         sixelstatus.c_str(),
         3,
         "usable between:none kittyquery erasecolour alternate cells:braille 16colours "
         "images:none keys:xterm roundtrip:3/3 status"},
        {"a console in code page 437: half blocks, no repeat",
         {.term = "xterm-256color", .realxterm = true},
         {.cells = "braille", .cp437 = true},
         "",
         -1,
         "usable between:none kittyquery erasecolour alternate cells:half 16colours images:none "
         "keys:xterm roundtrip:-1/-1"},
        // A multiplexer answers for itself: its round trip is not the keys' terminal's.
        {"tmux, named by TMUX though TERM says screen",
         {.term = "screen-256color", .tmux = "/tmp/tmux-1000/default,7,0", .realxterm = true},
         {},
         sixelstatus.c_str(),
         5,
         "usable between:tmux erasecolour alternate cells:braille 16colours images:sixel "
         "keys:xterm roundtrip:5/-1 status"},
        {"tmux, named by TERM",
         {.term = "tmux-256color"},
         {},
         "",
         -1,
         "usable between:tmux erasecolour alternate cells:braille 16colours images:none "
         "keys:xterm roundtrip:-1/-1"},
        {"GNU screen, named by STY",
         {.term = "xterm-256color", .sty = "1234.pts-0.host"},
         {},
         "\x1b[0n\x1b[?62;c",
         4,
         "usable between:screen cells:braille 16colours images:none keys:xterm roundtrip:4/-1 "
         "status"},
        {"GNU screen, named by TERM",
         {.term = "screen"},
         {},
         "",
         -1,
         "usable between:screen cells:braille 16colours images:none keys:xterm "
         "roundtrip:-1/-1"},
        {"the Linux console",
         {.term = "linux"},
         {},
         "",
         -1,
         "usable between:none erasecolour cells:half 16colours images:none keys:linux "
         "roundtrip:-1/-1"},
        {"urxvt, which prints an APC string",
         {.term = "rxvt-unicode-256color"},
         {},
         "",
         -1,
         "usable between:none erasecolour alternate cells:braille 16colours images:none "
         "keys:rxvt roundtrip:-1/-1"},
        {"rxvt named by COLORTERM",
         {.term = "xterm-256color", .colorterm = "rxvt-xpm"},
         {},
         "",
         -1,
         "usable between:none erasecolour alternate cells:braille 16colours images:none "
         "keys:xterm roundtrip:-1/-1"},
        {"over SSH",
         {.term = "xterm-256color", .remote = true},
         {},
         "",
         -1,
         "usable between:none kittyquery erasecolour alternate cells:braille 16colours "
         "images:none keys:xterm remote roundtrip:-1/-1"},
        {"TERM=dumb",
         {.term = "dumb"},
         {},
         nullptr,
         -1,
         "unusable between:none kittyquery alternate cells:braille 16colours images:none "
         "keys:xterm "
         "roundtrip:-1/-1"},
        {"TERM unset",
         {},
         {},
         nullptr,
         -1,
         "unusable between:none kittyquery alternate cells:braille 16colours images:none "
         "keys:xterm "
         "roundtrip:-1/-1"},
    };
    for (const auto& c : cases) {
        terminalanswers answers = {parsequeryanswer(c.answer != nullptr ? c.answer : ""),
                                   c.roundtripms};
        terminaltraits traits =
            terminaltraitsof(c.environment, c.choices, c.answer != nullptr ? &answers : nullptr);
        EXPECT_EQ(describe(traits), c.traits) << c.what;
    }
}

// The environment's variables as the traits take them: set but empty counts as unset for
// the multiplexers, and either SSH variable makes the session remote.
TEST(TerminalTraits, TheEnvironmentIsReadOnceForAll) {
    const char* const names[] = {"TERM",          "TMUX",           "STY",    "COLORTERM",
                                 "XTERM_VERSION", "SSH_CONNECTION", "SSH_TTY"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : names) {
        if (const char* value = std::getenv(name)) {
            saved.emplace_back(name, value);
        }
        unsetenv(name);
    }
    const struct {
        std::vector<std::pair<const char*, const char*>> set;
        multiplexer between;
        bool realxterm, remote;
    } cases[] = {
        {{{"TERM", "xterm"}}, multiplexernone, false, false},
        {{{"TERM", "xterm"}, {"TMUX", ""}, {"STY", ""}}, multiplexernone, false, false},
        {{{"TERM", "xterm"}, {"TMUX", "/tmp/tmux-1/default,1,0"}}, multiplexertmux, false, false},
        {{{"TERM", "xterm"}, {"STY", "1.pts-0.host"}}, multiplexerscreen, false, false},
        {{{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}}, multiplexernone, true, false},
        {{{"TERM", "xterm"}, {"SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22"}},
         multiplexernone,
         false,
         true},
        {{{"TERM", "xterm"}, {"SSH_TTY", "/dev/pts/7"}}, multiplexernone, false, true},
    };
    for (const auto& c : cases) {
        for (const auto& [name, value] : c.set) {
            setenv(name, value, 1);
        }
        terminalenvironment environment = currentterminalenvironment();
        terminaltraits traits = terminaltraitsof(environment, {}, nullptr);
        EXPECT_STREQ(environment.term, "xterm");
        EXPECT_EQ(traits.between, c.between) << c.set.back().first;
        EXPECT_EQ(environment.realxterm, c.realxterm) << c.set.back().first;
        EXPECT_EQ(traits.remote, c.remote) << c.set.back().first;
        for (const auto& [name, value] : c.set) {
            unsetenv(name);
        }
    }
    for (const auto& [name, value] : saved) {
        setenv(name.c_str(), value.c_str(), 1);
    }
}

// ---- Flow control, with a clock and a list of events, no terminal ------------------------
namespace {

enum flowevent {
    flowpresent,  // a frame presented: sent at once, or held for the answer
    flowanswer,   // the terminal's status report, then the key reader wakes
    flowwake,     // the key reader's wait for the answer ran out
    flowrestart,  // back from a stop
};
enum flowoutcome { flowsent, flowheld, flownothing };

struct flowstep {
    long at;  // milliseconds
    flowevent event;
    flowoutcome outcome;
    int waitleft;  // how long the key reader may then wait for the answer; -1 no frame waits
};

// The terminal device's side, as terminal.cpp drives the room: a frame of 800 bytes over a
// link whose round trip was 20 ms.
struct flowplayer {
    flowcontrol flow;
    unsigned long reports = 0;
    int requests = 0;

    flowoutcome send(long now) {
        if (asksafterframe(flow)) {
            noterequest(&flow, 800, 20, now);
            requests++;
        }
        return flowsent;
    }
    flowoutcome play(const flowstep& step, bool answers) {
        switch (step.event) {
            case flowpresent:
                return framewaits(&flow, reports, step.at) ? flowheld : send(step.at);
            case flowanswer:
                reports++;
                [[fallthrough]];
            case flowwake:
                return flow.pending && !framewaits(&flow, reports, step.at) ? send(step.at)
                                                                            : flownothing;
            case flowrestart:
                flow = startflow(answers, reports);
                return flownothing;
        }
        return flownothing;
    }
};

}  // namespace

TEST(TerminalFlow, OneFrameInFlightAndAnOverdueAnswerStopsTheWait) {
    // The answer to a request is overdue 1000 ms after it, plus the round trip (20 ms) and
    // the frame's time at 8 bytes a millisecond (100 ms): 1120 ms.
    const struct {
        const char* what;
        bool answers;  // the terminal answered the status request at start
        std::vector<flowstep> steps;
        int requests;
        bool overduesaid;
    } cases[] = {
        {"each answer brings the latest frame",
         true,
         {{0, flowpresent, flowsent, -1},
          {10, flowpresent, flowheld, 1110},
          {20, flowpresent, flowheld, 1100},
          {50, flowanswer, flowsent, -1},
          {60, flowpresent, flowheld, 1110},
          {70, flowanswer, flowsent, -1},
          {80, flowpresent, flowheld, 1110}},
         3,
         false},
        {"an answer overdue: the frame goes, and frames go unasked until it comes",
         true,
         {{0, flowpresent, flowsent, -1},
          {100, flowpresent, flowheld, 1020},
          {1119, flowwake, flownothing, 1},
          {1120, flowwake, flowsent, -1},
          {1200, flowpresent, flowsent, -1},
          {1300, flowanswer, flownothing, -1},
          {1400, flowpresent, flowsent, -1},
          {1410, flowpresent, flowheld, 1110}},
         2,
         true},
        {"a terminal that never answered is never waited for",
         false,
         {{0, flowpresent, flowsent, -1},
          {1, flowpresent, flowsent, -1},
          {2, flowanswer, flownothing, -1},
          {3, flowpresent, flowsent, -1}},
         0,
         false},
        {"after a stop, requests answered to the shell are forgotten",
         true,
         {{0, flowpresent, flowsent, -1},
          {10, flowpresent, flowheld, 1110},
          {20, flowrestart, flownothing, -1},
          {30, flowpresent, flowsent, -1},
          {40, flowpresent, flowheld, 1110}},
         2,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        flowplayer player;
        player.flow = startflow(c.answers, player.reports);
        for (const flowstep& step : c.steps) {
            EXPECT_EQ(player.play(step, c.answers), step.outcome) << "at " << step.at;
            EXPECT_EQ(framewaitleft(player.flow, step.at), step.waitleft) << "at " << step.at;
        }
        EXPECT_EQ(player.requests, c.requests);
        EXPECT_EQ(player.flow.stalledonce, c.overduesaid);
    }
}

TEST(TerminalQuery, KeyboardFlagsAnswer) {
    EXPECT_STREQ(keyboardquery, "\x1b[?u");
    EXPECT_TRUE(parsequeryanswer("\x1b[?0u\x1b[?62;c").kittykeys);
    EXPECT_TRUE(parsequeryanswer("\x1b_Gi=31;OK\x1b\\\x1b[?31u\x1b[?62;4c").kittykeys);
    EXPECT_FALSE(parsequeryanswer("\x1b[?62;c").kittykeys);
    EXPECT_FALSE(parsequeryanswer("\x1b[?u\x1b[?62;c").kittykeys);
    EXPECT_FALSE(parsequeryanswer("\x1b[?1;2c").kittykeys);
}

// Mouse reporting (any motion, SGR form) is on while the graphics are shown, off before the
// screen is left, on a stop as at the end, and on again when taken back; the reports are the
// pointer's keys. The pane is 160 x 50 cells of the shape 1 x 2: the picture takes 133
// columns from column 13 (from 0), so a cell is 640 / 133 pixels wide and 480 / 50 high.
TEST(TerminalDevice, MouseReportingWhileShownAndItsReportsAreKeys) {
    const std::string on = "\x1b[?1003h\x1b[?1006h", off = "\x1b[?1006l\x1b[?1003l";
    faketerminal fake = startfake(0, 0);
    ASSERT_TRUE(fake.waitfor("\x1b[c"));
    EXPECT_EQ(fake.seen.find(on), std::string::npos) << "not before the terminal answered";
    EXPECT_EQ(fake.result(), "open 1");
    ASSERT_TRUE(fake.waitfor(on));
    EXPECT_LT(fake.seen.find("\x1b[?1049h"), fake.seen.find(on));
    fake.send("\x1b[<64;80;25M\x1b[<65;80;25M\x1b[<65;80;25M");
    EXPECT_EQ(fake.result(), "key " + std::to_string(ext(73)));
    EXPECT_EQ(fake.result(), "key " + std::to_string(ext(81)));
    EXPECT_EQ(fake.result(), "key " + std::to_string(ext(81)));
    // A release without a press, and another button's drag, give nothing.
    fake.send("\x1b[<0;20;20m\x1b[<2;20;20M\x1b[<34;60;20M\x1b[<2;60;20mq");
    EXPECT_EQ(fake.result(), "key 113");
    // Twenty cells to the right: 96 pixels, six steps of 16; the marker of point 1 lies
    // under cell (79, 25), from 0: a drag up from it raises the point.
    fake.send("\x1b[<0;40;30M\x1b[<32;50;30M\x1b[<32;60;30M\x1b[<0;60;30m");
    for (int step = 0; step < 6; step++) {
        EXPECT_EQ(fake.result(), "key " + std::to_string(ext(77))) << step;
    }
    fake.send("\x1b[<0;80;26M\x1b[<32;80;24M\x1b[<35;80;22M\x1b[<32;80;20Mz");
    EXPECT_EQ(fake.result(), "key " + std::to_string(ext(104)));
    EXPECT_EQ(fake.result(), "key 122") << "the motion without a button ended the drag";
    size_t beforestop = fake.seen.size();
    kill(fake.child, SIGTSTP);
    ASSERT_TRUE(fake.waitfor("\x1b[?1049l", beforestop));
    size_t left = fake.seen.find("\x1b[?1049l", beforestop);
    size_t turnedoff = fake.seen.find(off, beforestop);
    EXPECT_LT(turnedoff, left) << "off before the screen is left on a stop";
    ASSERT_TRUE(fake.waitfor(on, left)) << "on again when taken back";
    size_t back = fake.seen.find(on, left);
    ASSERT_TRUE(fake.waitfor("\x1b[?2026l", back)) << "the frame drawn again";
    fake.send("\x1b");
    ASSERT_TRUE(fake.waitfor("\x1b[?1049l", back));
    size_t last = fake.seen.find("\x1b[?1049l", back);
    EXPECT_GT(fake.seen.rfind(off, last), back) << "off before the screen is left at the end";
    EXPECT_EQ(fake.seen.rfind(on), back);
    finish(&fake);
}

// ---- Flow control, sizes and the terminal's own answers, on a pseudo-terminal -------------
namespace {

// The same frame after each key, with a line across it at a height the key sets: every key
// a frame of its own, until Esc; then the terminal's settings are compared with the start's.
void runchangingframes(int results, const devicesettings& settings = devicesettings()) {
    terminalbackend.configure(settings);
    struct termios before;
    tcgetattr(0, &before);
    canvas screen = wireframe(640, 480);
    report(results, "open " + std::to_string(terminalbackend.open(640, 480)));
    terminalbackend.present(screen.pixels.data());
    for (int key = terminalbackend.readkey(); key != 27 && key != keyquit;
         key = terminalbackend.readkey()) {
        screen.line(0, key * 4 % 480, 639, key * 4 % 480, 14);
        terminalbackend.present(screen.pixels.data());
        report(results, "key " + std::to_string(key));
    }
    terminalbackend.close();
    struct termios after;
    tcgetattr(0, &after);
    bool same = before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag &&
                std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
    report(results, std::string("termios ") + (same ? "same" : "changed"));
}

// Reads what the device writes for so many milliseconds.
void readawhile(faketerminal* fake, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        pollfd in = {fake->master, POLLIN, 0};
        if (poll(&in, 1, 10) > 0) {
            char bytes[65536];
            ssize_t got = read(fake->master, bytes, sizeof bytes);
            fake->seen.append(bytes, size_t(got > 0 ? got : 0));
        }
    }
}

size_t countof(const std::string& text, const std::string& part, size_t from = 0) {
    size_t count = 0;
    for (size_t at = text.find(part, from); at != std::string::npos; at = text.find(part, at + 1)) {
        count++;
    }
    return count;
}

// What the frames written from `from` on show, on a terminal of 160 x 50 cells.
std::vector<reducedcell> shownpicture(const std::string& seen, size_t from) {
    miniterminal terminal(160, 50);
    terminal.feed(seen.substr(from));
    cellarea picture = fitcellarea(160, 50, 1, 2, 4, 3);
    return terminal.area({0, picture.top, 160, picture.rows});
}

std::vector<reducedcell> expectedpicture(const canvas& screen) {
    cellarea picture = fitcellarea(160, 50, 1, 2, 4, 3);
    cellreducer reducer;
    std::vector<reducedcell> cells;
    reduceterminal(&reducer, screen.pixels.data(), 640, 480, cellbraille, picture, 160, {}, &cells);
    return cells;
}

std::string readfile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

// A terminal that answers the status request: after a frame the device asks, and sends no
// other frame until the answer comes, however many keys are drawn meanwhile; the answer
// brings the latest frame alone, exactly as it is. An answer that stops coming holds a frame
// back no longer than its time, and that is said once on standard error at the end.
TEST(TerminalDevice, FramesWaitForTheTerminalsAnswer) {
    std::string errors = "/tmp/test_terminal_flow_" + std::to_string(getpid());
    faketerminal fake =
        launchfake({50, 160, 0, 0}, {}, errors, [](int results) { runchangingframes(results); });
    ASSERT_TRUE(fake.waitfor("\x1b[c"));
    size_t status = fake.seen.find("\x1b[5n");
    ASSERT_NE(status, std::string::npos) << "asked at start";
    EXPECT_LT(status, fake.seen.find("\x1b[c"));
    fake.send("\x1b[0n\x1b[?62;c");
    EXPECT_EQ(fake.result(), "open 1");
    ASSERT_TRUE(fake.waitfor("\x1b[?2026l"));
    size_t first = fake.seen.find("\x1b[?2026h");
    ASSERT_TRUE(fake.waitfor("\x1b[5n", fake.seen.find("\x1b[?2026l"))) << "asked after the frame";
    canvas screen = wireframe(640, 480);
    for (char key : std::string("123")) {
        fake.send(std::string(1, key));
        EXPECT_EQ(fake.result(), "key " + std::to_string(key));
        screen.line(0, key * 4 % 480, 639, key * 4 % 480, 14);
    }
    readawhile(&fake, 300);
    EXPECT_EQ(countof(fake.seen, "\x1b[?2026h"), 1u) << "no frame before the answer";
    size_t answered = fake.seen.size();
    auto asked = std::chrono::steady_clock::now();  // the next request goes after this
    fake.send("\x1b[0n");
    ASSERT_TRUE(fake.waitfor("\x1b[?2026l", answered));
    ASSERT_TRUE(fake.waitfor("\x1b[5n", fake.seen.find("\x1b[?2026l", answered)));
    readawhile(&fake, 100);
    EXPECT_EQ(countof(fake.seen, "\x1b[?2026h"), 2u) << "one frame, the latest";
    EXPECT_EQ(shownpicture(fake.seen, first), expectedpicture(screen));
    // No answer now: the next frame goes once its answer is overdue, a second and more
    // after the request, which went after the answer above.
    size_t before = fake.seen.size();
    fake.send("4");
    EXPECT_EQ(fake.result(), "key 52");
    screen.line(0, '4' * 4 % 480, 639, '4' * 4 % 480, 14);
    ASSERT_TRUE(fake.waitfor("\x1b[?2026l", before)) << "sent after all";
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000))
        << "held back for the answer's time";
    EXPECT_EQ(shownpicture(fake.seen, first), expectedpicture(screen));
    finish(&fake);
    std::string said = readfile(errors);
    std::remove(errors.c_str());
    EXPECT_EQ(said,
              "bezierview: the terminal did not answer a status request in time; frames "
              "were sent without waiting for it\n");
}

// A terminal that does not answer the status request at start is never waited for.
TEST(TerminalDevice, TerminalThatAnswersNoStatusIsNotWaitedFor) {
    std::string errors = "/tmp/test_terminal_nostatus_" + std::to_string(getpid());
    faketerminal fake =
        launchfake({50, 160, 0, 0}, {}, errors, [](int results) { runchangingframes(results); });
    ASSERT_TRUE(fake.waitfor("\x1b[c"));
    fake.send("\x1b[?62;c");
    EXPECT_EQ(fake.result(), "open 1");
    ASSERT_TRUE(fake.waitfor("\x1b[?2026l"));
    for (char key : std::string("12")) {
        size_t before = fake.seen.size();
        fake.send(std::string(1, key));
        EXPECT_EQ(fake.result(), "key " + std::to_string(key));
        EXPECT_TRUE(fake.waitfor("\x1b[?2026l", before)) << key;
    }
    EXPECT_EQ(countof(fake.seen, "\x1b[5n"), 1u) << "only the start-up query's";
    finish(&fake);
    EXPECT_EQ(readfile(errors), "");
    std::remove(errors.c_str());
}

// Whatever size the terminal reports, the cell grid is at most one cell for each pixel of
// the screen along either side: memory stays that of a terminal as large as the picture.
TEST(TerminalDevice, MemoryStaysBoundedWhateverSizeTheTerminalReports) {
    for (unsigned short side : {400, 4000, 10000, 20000, 65535}) {
        faketerminal fake =
            launchfake({side, side, 0, 0}, {}, "", [](int results) { runchangingframes(results); });
        ASSERT_TRUE(fake.waitfor("\x1b[c")) << side;
        EXPECT_EQ(fake.result(), "open 1") << side;
        ASSERT_TRUE(fake.waitfor("\x1b[?2026l")) << side;
        EXPECT_NE(fake.seen.find("\xe2\xa0"), std::string::npos) << side << ": braille cells";
        fake.send("\x1b");
        EXPECT_EQ(fake.result(), "termios same") << side;
        struct rusage usage = {};
        int status = 0;
        ASSERT_EQ(wait4(fake.child, &status, 0, &usage), fake.child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << side;
        EXPECT_LT(usage.ru_maxrss, 64 * 1024) << side << " x " << side << ": kilobytes at the most";
        close(fake.master);
        close(fake.results);
    }
}

// rxvt and urxvt show an APC string as text: no kitty query for them.
TEST(TerminalDevice, TerminalsThatShowApcStringsGetNoKittyQuery) {
    const struct {
        const char* term;
        const char* colorterm;
    } cases[] = {{"rxvt-unicode-256color", nullptr},
                 {"rxvt", nullptr},
                 {"xterm-256color", "rxvt-xpm"},
                 {"linux", nullptr}};
    for (const auto& c : cases) {
        faketerminal fake = launchfake({50, 160, 0, 0}, {}, "", [&](int results) {
            setenv("TERM", c.term, 1);
            if (c.colorterm != nullptr) {
                setenv("COLORTERM", c.colorterm, 1);
            }
            runchangingframes(results);
        });
        ASSERT_TRUE(fake.waitfor("\x1b[c")) << c.term;
        EXPECT_EQ(fake.seen.find("\x1b_G"), std::string::npos) << c.term;
        EXPECT_EQ(fake.result(), "open 1");
        finish(&fake);
    }
}

// At 80 x 24 cells of 8 x 16 pixels the frame does not fit: cells, unless the image is asked
// for reduced, which then fills the height above the last row.
TEST(TerminalDevice, ReducedImageOnlyWhenAskedFor) {
    for (bool reduced : {false, true}) {
        devicesettings settings;
        settings.reducedimage = reduced;
        faketerminal fake = launchfake({24, 80, 640, 384}, {}, "",
                                       [&](int results) { runchangingframes(results, settings); });
        ASSERT_TRUE(fake.waitfor("\x1b[c"));
        fake.send("\x1b[?62;4;22c");
        EXPECT_EQ(fake.result(), "open 1");
        ASSERT_TRUE(fake.waitfor("\x1b[?2026l"));
        EXPECT_EQ(fake.seen.find("\x1bPq\"1;1;490;367#") != std::string::npos, reduced);
        EXPECT_EQ(fake.seen.find("\xe2\xa0") != std::string::npos, !reduced) << "braille cells";
        finish(&fake);
    }
}

// ---- The viewer itself on a pseudo-terminal ----------------------------------------------
namespace {

struct viewerrun {
    pid_t pid = -1;
    int master = -1, slave = -1;  // the test keeps the slave, to read its settings
    std::string seen;
    bool waitfor(const std::string& text, int milliseconds = 30000) {
        for (int waited = 0; waited < milliseconds; waited += 10) {
            if (seen.find(text) != std::string::npos) {
                return true;
            }
            pollfd in = {master, POLLIN, 0};
            while (poll(&in, 1, 10) > 0) {
                char bytes[65536];
                ssize_t got = read(master, bytes, sizeof bytes);
                if (got <= 0) {
                    break;
                }
                seen.append(bytes, size_t(got));
            }
        }
        return seen.find(text) != std::string::npos;
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // The exit status (or 1000 + the signal) within the time, reading on; -1 if still running.
    int wait(int milliseconds) {
        for (int waited = 0; waited <= milliseconds; waited += 5) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
            waitfor("\x01never", 5);
        }
        return -1;
    }
    ~viewerrun() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(master);
        close(slave);
    }
};

// bezierview --device terminal on a pseudo-terminal of 160 x 50 cells that answers nothing;
// standard output the terminal or a file, standard error into a file.
void startviewer(viewerrun* run, const std::vector<std::string>& environment,
                 const std::string& output, const std::string& errors,
                 struct winsize size = {50, 160, 0, 0}) {
    ptylaunch launch;
    launch.size = size;
    launch.output = output;
    launch.errors = errors;
    launch.environment = environment;
    ptychild child = launchonpty(launch, [](int) {
        std::string viewer = std::string(BEZIER_BINARY_DIR) + "/bezierview";
        execl(viewer.c_str(), viewer.c_str(), "--device", "terminal", static_cast<char*>(nullptr));
        _exit(127);
    });
    ASSERT_GT(child.pid, 0) << "launched on a pseudo-terminal";
    close(child.results);
    run->master = child.master;
    run->slave = child.slave;
    run->pid = child.pid;
}

std::string temporary(const char* what) {
    return "/tmp/test_terminal_" + std::string(what) + "_" + std::to_string(getpid());
}

const char helpend[] = "Pressione qualquer tecla para continuar";
const char reportstart[] = "Os ultimos pontos de controle mostrados sao:";

// The process sleeps (waits), by the state /proc gives it.
bool asleep(pid_t pid) {
    std::string stat = readfile("/proc/" + std::to_string(pid) + "/stat");
    size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S';
}

bool samesettings(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

// The picture on the alternate screen, left again without erasing the screen it gives back:
// the help before it and the report after it on the user's own screen, with its scrollback.
TEST(TerminalViewer, TheUsersScreenIsGivenBackWithTheReportAfterIt) {
    viewerrun run;
    std::string errors = temporary("alternate");
    startviewer(&run, {}, "", errors);
    ASSERT_TRUE(run.waitfor(helpend));
    run.send(" ");
    ASSERT_TRUE(run.waitfor("\x1b[?2026l"));
    run.send("\x1b");
    ASSERT_TRUE(run.waitfor(reportstart));
    EXPECT_EQ(run.wait(5000), 0);
    std::remove(errors.c_str());
    size_t entered = run.seen.find("\x1b[?1049h"), left = run.seen.rfind("\x1b[?1049l");
    ASSERT_NE(entered, std::string::npos);
    ASSERT_NE(left, std::string::npos);
    EXPECT_LT(run.seen.find(helpend), entered);
    EXPECT_GT(run.seen.find(reportstart), left);
    for (const char* erase : {"\x1b[2J", "\x1b[J", "\x1b[H",
                              "\x1b"
                              "c",
                              "\x1b[3J"}) {
        std::string before = run.seen.substr(0, entered), after = run.seen.substr(left);
        EXPECT_EQ(before.find(erase), std::string::npos) << "before the alternate screen";
        EXPECT_EQ(after.find(erase), std::string::npos) << "after it";
    }
}

// Standard output redirected to a file, the terminal still there: the picture on the
// terminal, the help and the report in the file, as without the picture.
TEST(TerminalViewer, OutputToAFileDrawsOnTheKeysTerminal) {
    viewerrun run;
    std::string output = temporary("report"), errors = temporary("reporterr");
    startviewer(&run, {}, output, errors);
    for (int i = 0; i < 200 && readfile(output).find(helpend) == std::string::npos; i++) {
        usleep(10000);
    }
    EXPECT_NE(readfile(output).find(helpend), std::string::npos);
    run.send(" ");
    ASSERT_TRUE(run.waitfor("\x1b[?2026l")) << readfile(errors);
    EXPECT_NE(run.seen.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(run.seen.find("\xe2\xa0"), std::string::npos) << "braille cells on the terminal";
    run.send("\x1b");
    EXPECT_EQ(run.wait(5000), 0);
    run.waitfor("\x1b[?1049l", 100);
    EXPECT_NE(run.seen.find("\x1b[?1049l"), std::string::npos);
    std::string file = readfile(output);
    EXPECT_NE(file.find(helpend), std::string::npos);
    EXPECT_NE(file.find(reportstart), std::string::npos);
    EXPECT_NE(file.find("P[1][1] = (  0.0,   0.0,  11.0)"), std::string::npos) << file;
    EXPECT_EQ(file.find('\x1b'), std::string::npos) << "no escape sequence in the file";
    EXPECT_EQ(run.seen.find(reportstart), std::string::npos) << "nothing of it on the terminal";
    EXPECT_EQ(readfile(errors), "");
    std::remove(output.c_str());
    std::remove(errors.c_str());
}

// BEZIERVIEW_CELLS and BEZIERVIEW_IMAGE reach the terminal through the run's settings: the
// cells they name, and on a sixel terminal too small for the frame (80 x 24 cells of 8 x 16
// pixels) the image reduced only when asked for.
TEST(TerminalViewer, ThePicturesEnvironmentReachesTheTerminal) {
    const struct {
        std::vector<std::string> environment;
        struct winsize size;
        std::string answer;  // to the start-up query; empty: none
        const char* shown;
        const char* notshown;
    } cases[] = {
        {{"BEZIERVIEW_CELLS=half"}, {50, 160, 0, 0}, "", "\xe2\x96\x80", "\xe2\xa0"},
        {{}, {50, 160, 0, 0}, "", "\xe2\xa0", "\xe2\x96\x80"},
        {{"BEZIERVIEW_IMAGE=reduced"},
         {24, 80, 640, 384},
         "\x1b[?62;4;22c",
         "\x1bPq\"1;1;490;367#",
         "\xe2\xa0"},
        {{"BEZIERVIEW_IMAGE=bigger"}, {24, 80, 640, 384}, "\x1b[?62;4;22c", "\xe2\xa0", "\x1bPq"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.empty() ? "nothing set" : c.environment[0]);
        viewerrun run;
        std::string errors = temporary("picture");
        startviewer(&run, c.environment, "", errors, c.size);
        ASSERT_TRUE(run.waitfor(helpend));
        run.send(" ");
        ASSERT_TRUE(run.waitfor("\x1b[c"));
        if (!c.answer.empty()) {
            run.send(c.answer);
        }
        ASSERT_TRUE(run.waitfor("\x1b[?2026l"));
        run.send("\x1b");
        EXPECT_EQ(run.wait(5000), 0);
        std::remove(errors.c_str());
        size_t picture = run.seen.find("\x1b[?1049h");
        EXPECT_NE(run.seen.find(c.shown, picture), std::string::npos) << "shown";
        EXPECT_EQ(run.seen.find(c.notshown, picture), std::string::npos) << "not shown";
    }
}

// TERM=dumb: said at once, before the help screen would wait for a key.
TEST(TerminalViewer, DumbTerminalIsRefusedBeforeTheHelp) {
    for (const char* word : {"TERM=dumb", "TERM="}) {
        viewerrun run;
        std::string errors = temporary("dumb");
        startviewer(&run, {word}, "", errors);
        EXPECT_EQ(run.wait(2000), 255) << word;
        run.waitfor("\x01never", 50);
        EXPECT_EQ(run.seen.find(helpend), std::string::npos) << word;
        EXPECT_EQ(readfile(errors),
                  "bezierview: nowhere to show the graphics: no terminal (TERM is unset or "
                  "dumb). Use --device headless with --keys, or run it in a terminal\n")
            << word;
        std::remove(errors.c_str());
    }
}

// A terminal that stops reading while the viewer draws: SIGTERM still ends it, by that
// signal, the terminal's settings restored at once (no waiting for output that never drains).
// How soon it ends is a benchmark's figure (bench_terminalquit); here only a hang fails.
TEST(TerminalViewer, TerminalThatStopsReadingDoesNotHoldTheProgram) {
    const int hangms = 10000;
    viewerrun run;
    std::string errors = temporary("stuck");
    // The settings of a new pseudo-terminal, which the viewer's had before it started: read
    // from the viewer's own, they may already be the ones the viewer set.
    struct termios before;
    int freshmaster = -1, freshslave = -1;
    ASSERT_TRUE(openptyofsize({50, 160, 0, 0}, &freshmaster, &freshslave));
    ASSERT_EQ(tcgetattr(freshslave, &before), 0);
    close(freshmaster);
    close(freshslave);
    startviewer(&run, {"COLORTERM=truecolor"}, "", errors);
    ASSERT_TRUE(run.waitfor(helpend));
    run.send(" ");
    ASSERT_TRUE(run.waitfor("\x1b[?2026l"));
    // Keys enough for megabytes of frames, and nobody reads them.
    std::string keys;
    for (int i = 0; i < 60; i++) {
        keys += i % 2 ? "\x1b[6~" : "\x1b[5~";
    }
    run.send(keys);
    // Held: the terminal's buffer full, nothing more coming, the program asleep in its wait.
    int queued = 0, unchanged = 0;
    for (int waited = 0; waited < hangms && !(queued > 2048 && unchanged >= 4 && asleep(run.pid));
         waited += 50) {
        int now = 0;
        ASSERT_EQ(ioctl(run.master, FIONREAD, &now), 0);
        unchanged = now == queued ? unchanged + 1 : 0;
        queued = now;
        usleep(50000);
    }
    EXPECT_GT(queued, 2048) << "the terminal's buffer is full";
    EXPECT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0) << "still running, held";
    kill(run.pid, SIGTERM);
    int status = -1;
    for (int waited = 0; waited < hangms && status == -1; waited += 5) {
        int raw = 0;
        if (waitpid(run.pid, &raw, WNOHANG) == run.pid) {
            status = raw;
        }
        usleep(5000);
    }
    ASSERT_NE(status, -1) << "SIGTERM did not end it";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    struct termios after;
    ASSERT_EQ(tcgetattr(run.slave, &after), 0);
    EXPECT_TRUE(samesettings(before, after)) << "the settings restored";
    std::remove(errors.c_str());
}
