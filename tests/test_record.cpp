#include <dirent.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/choice.h"
#include "device/contract/adapters.h"
#include "device/contract/backend.h"
#include "device/contract/palette.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/keys/keycodes.h"
#include "device/options.h"
#include "device/png/png.h"
#include "tests/capture.h"
#include "tests/programrun.h"
#include "tests/testfiles.h"
#include "tests/tracereader.h"

// The recording as its users meet it: the programs run with --record and --svg, the GIF
// decoded with giflib, the SVG files read by xmllint and drawn by rsvg-convert, each against
// the frame PNGs and the trace of the same run.

namespace {

size_t occurrences(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        count++;
    }
    return count;
}

// ---- What the files hold ----------------------------------------------------------------

struct decodedgif {
    int width = 0, height = 0;
    int aspect = 0;
    std::vector<std::array<uint8_t, 3>> palette;
    bool loops = false;                        // the application extension for endless play
    std::vector<std::vector<uint8_t>> frames;  // the whole picture after each frame
    std::vector<int> delays;                   // hundredths of a second
};

bool loopsforever(const SavedImage& image) {
    for (int k = 0; k + 1 < image.ExtensionBlockCount; k++) {
        const ExtensionBlock& name = image.ExtensionBlocks[k];
        const ExtensionBlock& data = image.ExtensionBlocks[k + 1];
        if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
            std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
            data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0) {
            return true;
        }
    }
    return false;
}

// Each frame drawn over the picture before it, as a viewer shows a GIF whose frames are
// left in place.
decodedgif decodegif(const std::string& path) {
    decodedgif out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr || DGifSlurp(gif) == GIF_ERROR) {
        ADD_FAILURE() << path << ": " << GifErrorString(gif != nullptr ? gif->Error : error);
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.aspect = gif->AspectByte;
    for (int k = 0; gif->SColorMap != nullptr && k < gif->SColorMap->ColorCount; k++) {
        const GifColorType& c = gif->SColorMap->Colors[k];
        out.palette.push_back({c.Red, c.Green, c.Blue});
    }
    std::vector<uint8_t> canvas(static_cast<size_t>(out.width) * out.height, 0);
    for (int k = 0; k < gif->ImageCount; k++) {
        const SavedImage& image = gif->SavedImages[k];
        const GifImageDesc& place = image.ImageDesc;
        GraphicsControlBlock control;
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, k, &control), GIF_OK) << "frame " << k;
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "frame " << k;
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR) << "frame " << k;
        EXPECT_FALSE(place.Interlace);
        out.delays.push_back(control.DelayTime);
        out.loops = out.loops || loopsforever(image);
        for (int y = 0; y < place.Height; y++) {
            for (int x = 0; x < place.Width; x++) {
                canvas[static_cast<size_t>(place.Top + y) * out.width + place.Left + x] =
                    image.RasterBits[static_cast<size_t>(y) * place.Width + x];
            }
        }
        out.frames.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    return out;
}

std::vector<uint8_t> pngpixels(const std::string& path) {
    std::vector<uint8_t> pixels;
    int16_t width = 0, height = 0;
    std::string error;
    EXPECT_EQ(readscreenpng(path.c_str(), &pixels, &width, &height, &error), 1) << error;
    return pixels;
}

// Well-formed, and valid against the SVG 1.1 DTD (Debian's w3c-sgml-lib has it).
bool wellformed(const std::string& svg) {
    const char* dtd = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG11-20110816/svg11.dtd";
    return std::system(
               ("xmllint --noout --dtdvalid " + std::string(dtd) + " " + shellword(svg)).c_str()) ==
           0;
}

// The lines an SVG strokes: the subpaths of its paths that name no fill of their own, each
// begun by a move.
size_t strokedlines(const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("<path d=\""); at != std::string::npos;
         at = text.find("<path d=\"", at + 1)) {
        size_t end = text.find('"', at + 9);
        for (size_t k = at + 9; k < end; k++) {
            count += text[k] == 'm' || text[k] == 'M' ? 1 : 0;
        }
    }
    return count;
}

// A line the device draws with a length: the ones an SVG strokes.
bool stroked(const tracecall& call);

// The SVG drawn by rsvg-convert at one pixel per screen pixel, each pixel given as its colour
// number of the palette (255 for a colour of none).
std::vector<uint8_t> rendered(const std::string& svg, int16_t width, int16_t height) {
    std::string raw = svg + ".rgb";
    std::string command = "rsvg-convert -w " + std::to_string(width) + " -h " +
                          std::to_string(height) + " " + shellword(svg) +
                          " | convert png:- -depth 8 rgb:" + shellword(raw);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string bytes = readfile(raw);
    unlink(raw.c_str());
    std::vector<uint8_t> pixels;
    for (size_t at = 0; at + 2 < bytes.size(); at += 3) {
        uint8_t number = 255;
        for (uint8_t k = 0; k < 16; k++) {
            if (std::memcmp(bytes.data() + at, vgapalette[k], 3) == 0) {
                number = k;
            }
        }
        pixels.push_back(number);
    }
    EXPECT_EQ(pixels.size(), static_cast<size_t>(width) * height) << svg;
    return pixels;
}

// The drawing calls of each frame of a trace: those after the frame before, up to its end.
std::vector<std::vector<tracecall>> framecalls(const std::string& trace) {
    std::vector<std::vector<tracecall>> frames(1);
    std::string text = readfile(trace);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        tracecall call = parsetraceline(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
        if (call.name == "frame") {
            frames.emplace_back();
        } else if (isdrawingcall(call)) {
            frames.back().push_back(call);
        }
    }
    frames.pop_back();  // what follows the last frame is no frame
    return frames;
}

// A line the device draws: one whose steps along each axis fit in 16 bits.
bool drawn(const tracecall& call) {
    if (call.name != "line") {
        return false;
    }
    int dx = call.numbers[2] - call.numbers[0], dy = call.numbers[3] - call.numbers[1];
    return dx >= INT16_MIN && dx <= INT16_MAX && dy >= INT16_MIN && dy <= INT16_MAX;
}

bool stroked(const tracecall& call) {
    const std::vector<int>& n = call.numbers;
    return drawn(call) && (n[0] != n[2] || n[1] != n[3]);
}

bool straight(const tracecall& call) {
    int dx = std::abs(call.numbers[2] - call.numbers[0]);
    int dy = std::abs(call.numbers[3] - call.numbers[1]);
    return dx == 0 || dy == 0 || dx == dy;
}

// The pixels of the lines that are neither axis-aligned nor at 45 degrees, as the device
// draws them, and every pixel beside them: where a vector renderer may choose other pixels.
std::vector<bool> obliquemask(const std::vector<tracecall>& calls, adapterkind kind) {
    devicesettings settings;
    settings.device = "headless";
    settings.adapter = kind;
    EXPECT_EQ(startdevice(settings), -1);
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    setcolor(15);
    for (const tracecall& call : calls) {
        if (drawn(call) && !straight(call)) {
            const std::vector<int>& n = call.numbers;
            line(static_cast<int16_t>(n[0]), static_cast<int16_t>(n[1]), static_cast<int16_t>(n[2]),
                 static_cast<int16_t>(n[3]));
        }
    }
    int width = getmaxx() + 1, height = getmaxy() + 1;
    std::vector<bool> mask(static_cast<size_t>(width) * height, false);
    const uint8_t* pixels = screenpixels();
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            for (int ny = y - 1; ny <= y + 1; ny++) {
                for (int nx = x - 1; nx <= x + 1; nx++) {
                    if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
                        pixels[ny * width + nx] != 0) {
                        mask[static_cast<size_t>(y) * width + x] = true;
                    }
                }
            }
        }
    }
    closegraph();
    stopdevice();
    return mask;
}

// The SVG against the frame: one stroked subpath per line the trace drew, and the frame's very
// pixels wherever no oblique line passes. Returns how many lit pixels were compared.
size_t expectsvgframe(const std::string& svg, const std::string& png,
                      const std::vector<tracecall>& calls, adapterkind kind) {
    EXPECT_TRUE(wellformed(svg)) << svg;
    size_t lines = 0;
    for (const tracecall& call : calls) {
        lines += stroked(call) ? 1 : 0;
    }
    EXPECT_EQ(strokedlines(readfile(svg)), lines) << svg;
    const adapter& screen = adapterof(kind);
    std::vector<uint8_t> expected = pngpixels(png);
    std::vector<uint8_t> drawnpixels = rendered(svg, screen.width, screen.height);
    std::vector<bool> mask = obliquemask(calls, kind);
    size_t compared = 0, differing = 0;
    for (size_t k = 0; k < expected.size() && k < drawnpixels.size(); k++) {
        if (!mask[k]) {
            differing += drawnpixels[k] != expected[k] ? 1 : 0;
            compared += expected[k] != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0u) << svg << " against " << png;
    return compared;
}

// ---- Running the programs ---------------------------------------------------------------

class recording : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/test_record_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // Runs a program with the arguments after a shell prefix (a ulimit); its exit status,
    // with standard output and error kept.
    int run(const char* program, const std::vector<std::string>& arguments,
            const std::string& prefix = "") {
        programrun run = runprogram(program, arguments, folder, prefix);
        output = run.output;
        errors = run.errors;
        return run.status;
    }
    // The names in a folder, less . and ..; none for a folder that is not there.
    std::set<std::string> entries(const std::string& name) {
        std::set<std::string> found;
        DIR* listing = opendir(path(name).c_str());
        for (dirent* entry = listing != nullptr ? readdir(listing) : nullptr; entry != nullptr;
             entry = readdir(listing)) {
            std::string file = entry->d_name;
            if (file != "." && file != "..") {
                found.insert(file);
            }
        }
        if (listing != nullptr) {
            closedir(listing);
        }
        return found;
    }
    std::string frame(const std::string& name, size_t number, const char* extension) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame-%04zu.%s", number, extension);
        return path(name) + file;
    }

    std::string folder, output, errors;
};

// An identical frame (F10 does nothing), a change of colour and of view, on every adapter.
const char* const sessionkeys = "x Right F10 PgUp Alt-F5 F3";

TEST_F(recording, TheGifHoldsTheFramePngsOneForOneInThePaletteExactly) {
    const struct {
        adapterkind kind;
        const char* delayoption;  // --record-delay, or null for the default
        int delay;
    } cases[] = {{adaptervga, nullptr, 100}, {adapterega, "250", 25}, {adapterega64, "20", 2}};
    for (const auto& c : cases) {
        const adapter& screen = adapterof(c.kind);
        SCOPED_TRACE(screen.name);
        std::filesystem::remove_all(path("frames"));
        std::vector<std::string> arguments = {
            "--device",  "headless", "--adapter",    screen.name, "--keys",
            sessionkeys, "--frames", path("frames"), "--record",  path("run.gif")};
        if (c.delayoption != nullptr) {
            arguments.insert(arguments.end(), {"--record-delay", c.delayoption});
        }
        ASSERT_EQ(run("bezierview", arguments), 0) << errors;
        EXPECT_EQ(errors, "");
        decodedgif gif = decodegif(path("run.gif"));
        EXPECT_EQ(gif.width, screen.width);
        EXPECT_EQ(gif.height, screen.height);
        ASSERT_EQ(gif.palette.size(), 16u);
        for (int k = 0; k < 16; k++) {
            EXPECT_EQ(std::memcmp(gif.palette[k].data(), vgapalette[k], 3), 0) << "colour " << k;
        }
        // (aspect + 15) / 64 is the pixel's width over its height, to within a step.
        double ratio = static_cast<double>(screen.pixelwidth) / screen.pixelheight;
        if (screen.pixelwidth == screen.pixelheight) {
            EXPECT_EQ(gif.aspect, 0);
        } else {
            EXPECT_NEAR((gif.aspect + 15) / 64.0, ratio, 0.5 / 64);
        }
        EXPECT_TRUE(gif.loops);
        size_t frames = entries("frames").size();
        EXPECT_EQ(frames, 6u);
        ASSERT_EQ(gif.frames.size(), frames);
        for (size_t k = 0; k < frames; k++) {
            EXPECT_EQ(gif.frames[k], pngpixels(frame("frames", k + 1, "png"))) << "frame " << k;
            EXPECT_EQ(gif.delays[k], c.delay) << "frame " << k;
        }
    }
}

// A backend whose keys come after the times given, as a person's do.
std::vector<int> keydelays;
int slowkey() {
    if (keydelays.empty()) {
        return keyquit;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(keydelays.front()));
    keydelays.erase(keydelays.begin());
    return 'k';
}
int slowopen(int16_t, int16_t) {
    return 1;
}
void slowpresent(const uint8_t*) {}
void slowclose() {}
const backend slowkeysbackend = {
    .name = "slowkeys",
    .description = "keys after a while",
    .open = slowopen,
    .present = slowpresent,
    .close = slowclose,
    .readkey = slowkey,
};

// Each frame is shown for the time to the next key (the last one until graphics close), at
// most 2 s and at least the 2 hundredths viewers keep to; --record-delay sets one time for
// all.
TEST_F(recording, EachFrameLastsUntilTheNextKeyOrTheDelayGiven) {
    const struct {
        std::vector<int> keys;  // milliseconds before each key
        int recorddelay;
        std::vector<int> lowest, highest;  // hundredths
    } cases[] = {{{300, 2300}, 0, {30, 200, 2}, {199, 200, 29}},
                 {{10, 10}, 500, {50, 50, 50}, {50, 50, 50}}};
    for (const auto& c : cases) {
        keydelays = c.keys;
        overridebackend(&slowkeysbackend);
        devicesettings settings;
        settings.device = "headless";
        std::string gifpath = path("timed.gif");
        settings.recordpath = gifpath.c_str();
        settings.recorddelay = c.recorddelay;
        ASSERT_EQ(startdevice(settings), -1);
        int16_t driver = 0, mode = 0;
        initgraph(&driver, &mode, "");
        for (int16_t k = 0; k < 3; k++) {
            setcolor(static_cast<int16_t>(k + 1));
            line(0, k, 100, k);
            getch();
        }
        closegraph();
        EXPECT_EQ(stopdevice(), 0);
        overridebackend(nullptr);
        decodedgif gif = decodegif(gifpath);
        ASSERT_EQ(gif.delays.size(), 3u);
        for (size_t k = 0; k < 3; k++) {
            EXPECT_GE(gif.delays[k], c.lowest[k]) << "frame " << k;
            EXPECT_LE(gif.delays[k], c.highest[k]) << "frame " << k;
        }
        EXPECT_EQ(gif.frames.back()[2 * 640 + 50], 3);
    }
}

// Every kind of drawing call, lines only axis-aligned or at 45 degrees: the SVG drawn at one
// pixel per pixel is the screen itself, clipping and the EGA's pixel shape included.
TEST_F(recording, TheSvgOfStraightLinesPixelsAndTextsIsTheScreen) {
    for (adapterkind kind : {adaptervga, adapterega}) {
        const adapter& screen = adapterof(kind);
        SCOPED_TRACE(screen.name);
        devicesettings settings;
        settings.device = "headless";
        settings.adapter = kind;
        settings.keys = "a";
        std::string svgfolder = path(std::string("svg") + screen.name);
        settings.svgdir = svgfolder.c_str();
        ASSERT_EQ(startdevice(settings), -1);
        int16_t driver = 0, mode = 0;
        initgraph(&driver, &mode, "");
        setcolor(4);
        line(0, 0, 639, 199);  // cleared away: not in the picture
        cleardevice();
        setcolor(9);
        line(10, 10, 200, 10);
        line(5, 190, 5, 20);
        line(100, 100, 180, 180);
        line(300, 50, 250, 100);
        line(-50, 150, 700, 150);     // clipped at both sides
        line(600, -10, 700, 90);      // clipped at the top and the right
        line(20, 30, 20, 30);         // one pixel
        line(0, 40, 0, 40);           // and one in the first column
        line(-30000, 60, 30000, 60);  // too long a step: nothing drawn
        line(639, 0, 639, 30000);     // the last column, far past the bottom
        putpixel(3, 3, 14);
        putpixel(-1, 5, 2);  // off the screen
        putpixel(639, static_cast<int16_t>(screen.height - 1), 12);
        setcolor(15);
        outtextxy(1, 24, "\x10 Ab");
        outtextxy(626, 100, "XYZ");  // the cells of Y and Z would pass the right edge
        outtextxy(-1, 50, "gone");
        outtextxy(10, static_cast<int16_t>(screen.height - 5), "low");
        setcolor(10);
        line(0, 24, 40, 24);  // over the text
        getch();
        std::vector<uint8_t> pixels(
            screenpixels(), screenpixels() + static_cast<size_t>(screen.width) * screen.height);
        closegraph();
        EXPECT_EQ(stopdevice(), 0);
        std::string svg = svgfolder + "/frame-0001.svg";
        ASSERT_TRUE(wellformed(svg));
        std::string text = readfile(svg);
        EXPECT_EQ(strokedlines(text), 8u);  // the two of no length are unit squares
        EXPECT_NE(text.find("width=\"640\" height=\"480\" viewBox=\"0 0 640 " +
                            std::to_string(screen.height) + "\""),
                  std::string::npos);
        EXPECT_NE(text.find("shape-rendering=\"crispEdges\""), std::string::npos);
        std::vector<uint8_t> drawnpixels = rendered(svg, screen.width, screen.height);
        size_t differing = 0;
        for (size_t k = 0; k < pixels.size() && k < drawnpixels.size(); k++) {
            if (pixels[k] != drawnpixels[k]) {
                differing++;
                ADD_FAILURE() << "pixel " << k % screen.width << " " << k / screen.width << ": "
                              << int(pixels[k]) << " drawn as " << int(drawnpixels[k]);
            }
        }
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(recording, EverySvgFrameOfTheViewerHasItsLinesAndItsPixels) {
    for (adapterkind kind : {adaptervga, adapterega64}) {
        const adapter& screen = adapterof(kind);
        SCOPED_TRACE(screen.name);
        std::string name = screen.name;
        ASSERT_EQ(run("bezierview", {"--device", "headless", "--adapter", name, "--keys",
                                     "x F1 Right F2 PgUp", "--svg", path(name + "svg"), "--frames",
                                     path(name + "png"), "--trace", path(name + ".trace")}),
                  0)
            << errors;
        std::vector<std::vector<tracecall>> frames = framecalls(path(name + ".trace"));
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(entries(name + "svg").size(), frames.size());
        for (size_t k = 0; k < frames.size(); k++) {
            size_t compared = expectsvgframe(frame(name + "svg", k + 1, "svg"),
                                             frame(name + "png", k + 1, "png"), frames[k], kind);
            EXPECT_GT(compared, 100u) << "frame " << k + 1 << ": too few pixels compared";
        }
    }
}

TEST_F(recording, EveryRendererOfBezierplotAsSvg) {
    for (const char* renderer : {"mesh", "dots", "shade", "cells"}) {
        SCOPED_TRACE(renderer);
        std::string svg = path(std::string(renderer) + ".svg");
        std::string png = path(std::string(renderer) + ".png");
        std::string trace = path(std::string(renderer) + ".trace");
        ASSERT_EQ(run("bezierplot",
                      {"--renderer", renderer, "--svg", svg, "--png", png, "--trace", trace}),
                  0)
            << errors;
        std::vector<tracecall> calls = readdrawingcalls(trace);
        size_t pixels = 0;  // and lines of no length: unit squares too
        for (const tracecall& call : calls) {
            int16_t x = static_cast<int16_t>(call.name == "putpixel" ? call.numbers[0] : -1);
            int16_t y = static_cast<int16_t>(call.name == "putpixel" ? call.numbers[1] : -1);
            pixels += x >= 0 && y >= 0 && x < 640 && y < 480 ? 1 : 0;
            pixels += drawn(call) && !stroked(call) ? 1 : 0;
        }
        EXPECT_EQ(occurrences(readfile(svg), "h1v1h-1z"), pixels);
        expectsvgframe(svg, png, calls, adaptervga);
    }
}

// The SVG with every stroked line as a path of its own: each path of ours split into its
// subpaths (relative moves, each followed by the line's steps), the rest as it is.
std::string onelineperpath(const std::string& text) {
    std::string out;
    size_t from = 0;
    for (size_t at = text.find("<path d=\""); at != std::string::npos;
         at = text.find("<path d=\"", from)) {
        out += text.substr(from, at - from);
        size_t end = text.find('"', at + 9);
        std::istringstream data(text.substr(at + 9, end - at - 9));
        long x = 0, y = 0, dx, dy, ex, ey;
        char move;
        while (data >> move >> dx >> dy >> ex >> ey) {
            x += dx;
            y += dy;
            out += "<path d=\"M" + std::to_string(x) + " " + std::to_string(y) + "l" +
                   std::to_string(ex) + " " + std::to_string(ey) + "\"/>";
            x += ex;
            y += ey;
        }
        from = text.find('>', end) + 1;
    }
    return out + text.substr(from);
}

// The viewer's start frame: small, and drawn by rsvg to the very pixels of its lines drawn
// one by one (lines that share a path are filled as one shape, and a crossing of two may
// light a pixel of its own).
TEST_F(recording, TheStartFrameSvgIsSmallAndEachLineDrawsItsOwnPixels) {
    ASSERT_EQ(run("bezierview", {"--device", "headless", "--keys", "x", "--svg", path("svg")}), 0)
        << errors;
    std::string svg = frame("svg", 1, "svg");
    std::string text = readfile(svg);
    EXPECT_LE(text.size(), 16u * 1024);
    EXPECT_GT(strokedlines(text), 800u);
    std::string apart = path("apart.svg");
    FILE* file = std::fopen(apart.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(onelineperpath(text).c_str(), file);
    std::fclose(file);
    EXPECT_EQ(strokedlines(readfile(apart)), strokedlines(text));
    EXPECT_EQ(rendered(svg, 640, 480), rendered(apart, 640, 480));
}

// The SVG drawn by ImageMagick's own renderer (MSVG), as RGB bytes.
std::string drawnbyimagemagick(const std::string& svg) {
    std::string raw = svg + ".im.rgb";
    std::string command =
        "convert MSVG:" + shellword(svg) + " -depth 8 rgb:" + shellword(raw) + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string bytes = readfile(raw);
    unlink(raw.c_str());
    return bytes;
}

// How many of the frame's pixels of the given colours a renderer left out of their colour.
// This renderer draws a shape a little bigger, to the right and down, so a pixel may take
// the colour of a lit neighbour above or to its left.
size_t pixelsmissed(const std::vector<uint8_t>& frame, const std::string& drawnbytes,
                    const std::set<uint8_t>& colours) {
    size_t missed = 0;
    EXPECT_EQ(drawnbytes.size(), frame.size() * 3);
    auto drawnas = [&](size_t k, uint8_t colour) {
        return k < frame.size() &&
               std::memcmp(drawnbytes.data() + 3 * k, vgapalette[colour], 3) == 0;
    };
    for (size_t k = 0; k < frame.size() && 3 * k < drawnbytes.size(); k++) {
        if (colours.count(frame[k]) == 0) {
            continue;
        }
        bool kept = drawnas(k, frame[k]);
        for (size_t neighbour : {k - 1, k - 640, k - 641}) {
            kept = kept || (neighbour < k && frame[neighbour] != 0 && drawnas(k, frame[neighbour]));
        }
        missed += kept ? 0 : 1;
    }
    return missed;
}

// A renderer that does not pass paint down from a group, nor leave a path unstroked that
// names no stroke, still draws the texts and the dots in their colours.
TEST_F(recording, ASecondRendererDrawsTheTextsAndTheDots) {
    ASSERT_EQ(run("bezierview", {"--device", "headless", "--keys", "x", "--svg", path("svg"),
                                 "--frames", path("png")}),
              0)
        << errors;
    std::vector<uint8_t> start = pngpixels(frame("png", 1, "png"));
    EXPECT_EQ(pixelsmissed(start, drawnbyimagemagick(frame("svg", 1, "svg")), {14, 15}), 0u);
    for (const char* renderer : {"dots", "shade"}) {
        SCOPED_TRACE(renderer);
        std::string svg = path(std::string(renderer) + ".svg");
        std::string png = path(std::string(renderer) + ".png");
        ASSERT_EQ(run("bezierplot", {"--renderer", renderer, "--svg", svg, "--png", png}), 0)
            << errors;
        std::vector<uint8_t> pixels = pngpixels(png);
        std::set<uint8_t> lit;
        for (uint8_t colour : pixels) {
            if (colour != 0) {
                lit.insert(colour);
            }
        }
        ASSERT_FALSE(lit.empty());
        EXPECT_EQ(pixelsmissed(pixels, drawnbyimagemagick(svg), lit), 0u);
    }
}

// The outputs the recording adds change nothing of what a run draws, traces or reports.
TEST_F(recording, RecordingChangesNoFrameTraceOrReport) {
    std::vector<std::string> plain = {
        "--device", "headless",          "--keys",   "x Alt-F5 F1 Left F4",
        "--trace",  path("plain.trace"), "--frames", path("plain")};
    ASSERT_EQ(run("bezierview", plain), 0) << errors;
    std::string plainreport = output;
    std::vector<std::string> recorded = {"--device",       "headless",
                                         "--keys",         "x Alt-F5 F1 Left F4",
                                         "--trace",        path("recorded.trace"),
                                         "--frames",       path("recorded"),
                                         "--record",       path("run.gif"),
                                         "--svg",          path("svg"),
                                         "--record-delay", "300"};
    ASSERT_EQ(run("bezierview", recorded), 0) << errors;
    EXPECT_EQ(output, plainreport);
    EXPECT_EQ(readfile(path("recorded.trace")), readfile(path("plain.trace")));
    std::set<std::string> frames = entries("plain");
    EXPECT_EQ(entries("recorded"), frames);
    for (const std::string& name : frames) {
        EXPECT_EQ(readfile(path("recorded/" + name)), readfile(path("plain/" + name))) << name;
    }
}

// A full disk or an unwritable target: a status and one message, and no partial file. A
// recording lost part way is the status of every lost output (3) and leaves no older file
// of its name, which would pass for this run's; bezierplot's pictures keep theirs (1).
TEST_F(recording, FailuresGiveAStatusAndLeaveNoPartialFile) {
    const std::string full = "trap '' XFSZ; ulimit -f 4; ";  // 2 KB or 4 KB stand for a full disk
    const struct {
        const char* what;
        const char* program;
        std::string prefix;
        std::vector<std::string> options;
        int status;
        std::string said;
        bool oldkept = true;              // the older file old.gif is still there, as it was
        std::set<std::string> kept = {};  // what else the run leaves in the folder
    } cases[] = {
        {"GIF on /dev/full",
         "bezierview",
         "",
         {"--record", "/dev/full"},
         3,
         "cannot write the recording '/dev/full': No space left on device"},
        {"GIF on a full disk",
         "bezierview",
         full,
         {"--record", path("old.gif")},
         3,
         "cannot write the recording '" + path("old.gif") + "': File too large",
         false},
        {"GIF in a missing folder",
         "bezierview",
         "",
         {"--record", path("missing/run.gif")},
         2,
         "cannot write the recording '" + path("missing/run.gif") + "': No such file or directory"},
        {"GIF named like a folder",
         "bezierview",
         "",
         {"--record", folder},
         2,
         "cannot write the recording '" + folder + "': Is a directory"},
        {"SVG frames on a full disk",
         "bezierview",
         full,
         {"--svg", path("svg")},
         3,
         "4 SVG frames could not be written to " + path("svg")},
        {"SVG folder that is a file",
         "bezierview",
         "",
         {"--svg", path("old.gif")},
         2,
         "cannot write SVG frames to '" + path("old.gif") + "': not a folder"},
        {"graphics that cannot be opened",
         "bezierview",
         "",
         {"--device", "terminal", "--record", path("run.gif"), "--trace", path("run.trace")},
         255,
         "nowhere to show the graphics",
         true,
         {"run.trace"}},  // the trace of a run that ended there, whole
        {"plot on /dev/full",
         "bezierplot",
         "",
         {"--svg", "/dev/full"},
         1,
         "cannot write /dev/full: No space left on device"},
        {"plot on a full disk",
         "bezierplot",
         full,
         {"--svg", path("old.gif")},
         1,
         "cannot write " + path("old.gif") + ": File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writefile(path("old.gif"), "OLD");
        std::filesystem::remove_all(path("svg"));
        std::vector<std::string> arguments = {"--device", "headless", "--keys", "x Right F10 PgUp"};
        if (std::string(c.program) == "bezierplot") {
            arguments = {"--renderer", "dots"};
        }
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(run(c.program, arguments, c.prefix), c.status) << errors;
        EXPECT_EQ(occurrences(errors, c.said), 1u) << errors;
        EXPECT_EQ(readfile(path("old.gif")), c.oldkept ? "OLD" : "");
        std::set<std::string> left = entries("");
        left.erase("old.gif");
        left.erase("svg");
        EXPECT_EQ(left, c.kept) << "left behind";
        for (const std::string& name : c.kept) {
            std::filesystem::remove(path(name));
        }
        if (c.prefix == full && std::string(c.program) == "bezierview") {
            EXPECT_NE(output.find("Os ultimos pontos"), std::string::npos) << "no closing report";
        }
        EXPECT_EQ(entries("svg"), std::set<std::string>());
    }
}

// The settings point into the words, which the caller keeps.
int parse(std::vector<std::string>& words, devicesettings* settings) {
    std::vector<char*> argv = {const_cast<char*>("bezierview")};
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    int status = 0;
    capture(2, [&] {
        status =
            parsedeviceoptions(static_cast<int>(argv.size()), argv.data(), "bezierview", settings);
    });
    return status;
}

TEST(recordingoptions, BothFormsSetTheSettingsAndABadValueIsStatusTwo) {
    devicesettings s;
    std::vector<std::string> words = {"--record", "run.gif", "--record-delay=250", "--svg=frames"};
    ASSERT_EQ(parse(words, &s), -1);
    EXPECT_STREQ(s.recordpath, "run.gif");
    EXPECT_EQ(s.recorddelay, 250);
    EXPECT_STREQ(s.svgdir, "frames");
    EXPECT_FALSE(s.svgpicture);
    devicesettings d;
    std::vector<std::string> none;
    ASSERT_EQ(parse(none, &d), -1);
    EXPECT_EQ(d.recordpath, nullptr);
    EXPECT_EQ(d.recorddelay, 0);
    EXPECT_EQ(d.svgdir, nullptr);
    for (std::vector<std::string> bad :
         std::vector<std::vector<std::string>>{{"--record="},
                                               {"--svg="},
                                               {"--record"},
                                               {"--record-delay", "19"},
                                               {"--record-delay", "655351"},
                                               {"--record-delay", "1.5"},
                                               {"--record-delay="}}) {
        devicesettings one;
        EXPECT_EQ(parse(bad, &one), 2) << bad[0];
    }
}

}  // namespace
