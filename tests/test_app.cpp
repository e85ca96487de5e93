#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "device/choice.h"
#include "device/graphics.h"
#include "tests/capture.h"
#include "tests/headlessscreen.h"
#include "tests/testfiles.h"
#include "tests/tracereader.h"
#include "view/view.h"

// The viewer run as a user would: the built program, headless, with a key script, reading
// back its standard output, exit status, device trace and PNG frames.

namespace fs = std::filesystem;

// ===== Running the program =====

struct runresult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string output;
};

// stdin is /dev/null and stdout a pipe; the child gets a session of its own, so that it has
// no controlling terminal, and with nodisplay no window system either.
static runresult runprogram(const std::vector<std::string>& arguments, bool nodisplay = false) {
    runresult result;
    int out[2];
    if (pipe(out) != 0) {
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 2);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (nodisplay) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    char buffer[4096];
    ssize_t count;
    while ((count = read(out[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<size_t>(count));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    return result;
}

static const std::string program = BEZIER_BINARY_DIR "/bezierview";

static std::string repeated(const std::string& key, int times) {
    std::string script;
    for (int k = 0; k < times; k++) {
        script += key + " ";
    }
    return script;
}

// ===== Reading the trace into frames =====

// A drawing call with the colour it came out in (putpixel's own, else the current colour).
struct drawn {
    std::string name;
    std::vector<int> numbers;
    std::string text;
    int colour;
};
typedef std::vector<drawn> frame;

// Every frame ends with the clearing that follows its key.
static std::vector<frame> framesof(const std::vector<tracecall>& calls) {
    std::vector<frame> frames(1);
    int colour = -1;
    for (const tracecall& call : calls) {
        if (call.name == "setcolor") {
            colour = call.numbers.at(0);
        } else if (call.name == "cleardevice") {
            frames.emplace_back();
        } else {
            const int used = call.name == "putpixel" ? call.numbers.at(2) : colour;
            frames.back().push_back({call.name, call.numbers, call.text, used});
        }
    }
    EXPECT_TRUE(frames.back().empty()) << "drawing after the last clearing";
    frames.pop_back();
    return frames;
}

struct image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    int at(int x, int y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
};

// The frames are 4-bit indexed PNGs whose indices are the colour numbers.
static bool readframe(const std::string& path, image* frameimage) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    frameimage->width = static_cast<int>(png_get_image_width(png, info));
    frameimage->height = static_cast<int>(png_get_image_height(png, info));
    png_set_packing(png);
    png_read_update_info(png, info);
    frameimage->pixels.assign(static_cast<size_t>(frameimage->width) * frameimage->height, 0);
    for (int y = 0; y < frameimage->height; y++) {
        rows.push_back(&frameimage->pixels[static_cast<size_t>(y) * frameimage->width]);
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return indexed;
}

// One headless run in a folder of its own: the frames, the PNG files, the output.
class viewerrun : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/bezierview-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::create_directory(folder + "/frames");
    }
    void TearDown() override { fs::remove_all(folder); }

    // The first word of the script is the key that ends the help screen.
    void run(const std::string& keys, const std::string& adapter = "vga") {
        result = runprogram({program, "--device", "headless", "--adapter", adapter, "--keys", keys,
                             "--trace", folder + "/trace", "--frames", folder + "/frames"});
        frames = framesof(readdrawingcalls(folder + "/trace"));
    }
    std::vector<std::string> framefiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder + "/frames")) {
            files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    image pngframe(size_t index) const {
        image frameimage;
        const std::vector<std::string> files = framefiles();
        EXPECT_LT(index, files.size());
        if (index < files.size()) {
            EXPECT_TRUE(readframe(files[index], &frameimage)) << files[index];
        }
        return frameimage;
    }

    std::string folder;
    runresult result;
    std::vector<frame> frames;
};

// ===== Texts =====

static const std::string helpscreen =
    "\n\n*** ESBO\xc3\x87O DE UMA SUPERFICIE DE BEZIER COM 9 PONTOS DE CONTROLE ***"
    "\n\n  ESC: encerra o programa"
    "\n  PgUp: aproxima o grafico         PgDn: afasta o grafico"
    "\n  Teclas de setas: movimentam a origem (0, 0, 0) na tela"
    "\n  F1: mostra eixos                 F3: muda cor do grafico"
    "\n  F2: mostra numeros dos pontos de controle"
    "\n  F4: muda cor dos pontos de controle"
    "\n  Ctrl-Fn: desloca para baixo o n-esimo ponto de controle"
    "\n  Alt-Fn: desloca para cima o n-esimo ponto de controle"
    "\n\nPressione qualquer tecla para continuar\n\n";

static const std::string f2hint = "\x10 Pressione F2 para ver os numeros dos pontos";
static const std::string numberhint =
    " \x10 Pressione Ctrl-Fn (\x19) ou Alt-Fn (\x18) para mover o ponto de controle n";

// The report for the start net with the z fields given as printed, P[0][0] first.
static std::string report(const std::vector<std::string>& z) {
    static const char* const xy[3] = {" -5.0", "  0.0", "  5.0"};
    std::string text = "\n\nOs ultimos pontos de controle mostrados sao:\n";
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            text += "\n    P[" + std::to_string(i) + "][" + std::to_string(j) + "] = (" + xy[i] +
                    ", " + xy[j] + ", " + z.at(i * 3 + j) + ")";
        }
    }
    return text + "\n\n";
}

// ===== What a frame must show =====

struct framelook {
    int surfacecolour = 1;
    bool axes = true;
    bool numbers = false;
    int hintcolour = 15;  // the F2 hint of a marker frame
    int pointcolour = 12;
};

// The wireframe, the axes in 2 with their letters in 15, then the numbers and their hint in
// 14, or the F2 hint and the nine markers; nothing else.
static void expectframe(const frame& drawing, const framelook& look, int maxy = 479) {
    size_t next = 936;
    ASSERT_GE(drawing.size(), next);
    for (size_t k = 0; k < 936; k++) {
        ASSERT_EQ(drawing[k].name, "line") << k;
        ASSERT_EQ(drawing[k].colour, look.surfacecolour) << k;
    }
    if (look.axes) {
        ASSERT_GE(drawing.size(), next + 6);
        for (size_t k = 0; k < 3; k++) {
            EXPECT_EQ(drawing[next + k].name, "line");
            EXPECT_EQ(drawing[next + k].colour, 2);
            EXPECT_EQ(drawing[next + 3 + k].name, "outtextxy");
            EXPECT_EQ(drawing[next + 3 + k].text, std::string(1, static_cast<char>('x' + k)));
            EXPECT_EQ(drawing[next + 3 + k].colour, 15);
        }
        next += 6;
    }
    if (look.numbers) {
        ASSERT_EQ(drawing.size(), next + 10);
        for (size_t k = 0; k < 9; k++) {
            EXPECT_EQ(drawing[next + k].name, "outtextxy");
            EXPECT_EQ(drawing[next + k].text, std::to_string(k + 1));
            EXPECT_EQ(drawing[next + k].colour, 14);
        }
        const drawn& hint = drawing[next + 9];
        EXPECT_EQ(hint.numbers, (std::vector<int>{1, maxy - 24}));
        EXPECT_EQ(hint.text, numberhint);
        EXPECT_EQ(hint.colour, 14);
    } else {
        ASSERT_EQ(drawing.size(), next + 1 + 45);
        const drawn& hint = drawing[next];
        EXPECT_EQ(hint.name, "outtextxy");
        EXPECT_EQ(hint.numbers, (std::vector<int>{1, 24}));
        EXPECT_EQ(hint.text, f2hint);
        EXPECT_EQ(hint.colour, look.hintcolour);
        for (size_t k = 1; k <= 45; k++) {
            EXPECT_EQ(drawing[next + k].name, "putpixel");
            EXPECT_EQ(drawing[next + k].colour, look.pointcolour);
        }
    }
}

// All pixels of a colour within rows [from, to) of an image lie in rows [top, top + 8).
static void expecttextrows(const image& frameimage, int colour, int from, int to, int top) {
    int found = 0;
    for (int y = from; y < to; y++) {
        for (int x = 0; x < frameimage.width; x++) {
            if (frameimage.at(x, y) == colour) {
                found++;
                EXPECT_TRUE(y >= top && y < top + 8) << "colour " << colour << " at row " << y;
            }
        }
    }
    EXPECT_GT(found, 0) << "colour " << colour << " not near row " << top;
}

static std::vector<int> colourcounts(const image& frameimage) {
    std::vector<int> counts(16, 0);
    for (uint8_t colour : frameimage.pixels) {
        counts.at(colour)++;
    }
    return counts;
}

// ===== First frame =====

struct adaptercase {
    const char* adapter;
    int height;
};

static void PrintTo(const adaptercase& c, std::ostream* os) {
    *os << c.adapter;
}

class firstframe : public viewerrun, public ::testing::WithParamInterface<adaptercase> {};

TEST_P(firstframe, SurfaceAxesNumbersAndTheirHint) {
    const int maxy = GetParam().height - 1;
    run("Space", GetParam().adapter);
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(frames.size(), 1u);
    framelook look;
    look.numbers = true;
    expectframe(frames[0], look, maxy);

    ASSERT_EQ(framefiles().size(), 1u);
    const image picture = pngframe(0);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, GetParam().height);
    const std::vector<int> counts = colourcounts(picture);
    for (int colour : {1, 2, 14, 15}) {
        EXPECT_GT(counts[colour], 0) << "colour " << colour;
    }
    EXPECT_EQ(counts[12], 0) << "markers on a numbers frame";
    expecttextrows(picture, 14, maxy - 40, picture.height, maxy - 24);
}

INSTANTIATE_TEST_SUITE_P(Adapters, firstframe,
                         ::testing::Values(adaptercase{"vga", 480}, adaptercase{"ega", 350}));

// ===== The frame after keys =====

struct keycase {
    std::string keys;  // after the key that ends the help screen
    framelook look;
};

static framelook marker() {
    return framelook();
}
static framelook withsurface(int colour, int hint) {
    framelook look;
    look.surfacecolour = colour;
    look.hintcolour = hint;
    return look;
}
static framelook withoutaxes(int surface) {
    framelook look = withsurface(surface, surface);
    look.axes = false;
    return look;
}
static framelook withpoints(int colour) {
    framelook look;
    look.pointcolour = colour;
    return look;
}
static framelook numbersframe() {
    framelook look;
    look.numbers = true;
    return look;
}

static void PrintTo(const keycase& c, std::ostream* os) {
    *os << "keys \"" << c.keys << "\"";
}

class afterkeys : public viewerrun, public ::testing::WithParamInterface<keycase> {};

TEST_P(afterkeys, LastFrameLooksAsTheKeysLeftIt) {
    run("Space " + GetParam().keys);
    EXPECT_EQ(result.status, 0);
    ASSERT_FALSE(frames.empty());
    expectframe(frames.back(), GetParam().look);
    EXPECT_EQ(framefiles().size(), frames.size());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, afterkeys,
    ::testing::Values(
        keycase{"z", marker()}, keycase{"F5", marker()}, keycase{"Home", marker()},
        keycase{"F10 Shift-F1 Ctrl-F10 Alt-F10 End Del", marker()}, keycase{"F1", withoutaxes(1)},
        keycase{";", withoutaxes(1)}, keycase{"F1 F1", marker()}, keycase{"F3", withsurface(2, 15)},
        keycase{"=", withsurface(2, 15)}, keycase{repeated("F3", 15), withsurface(0, 15)},
        keycase{"F1 " + repeated("F3", 15), withoutaxes(0)},
        keycase{repeated("F3", 16), withsurface(1, 15)}, keycase{"F4", withpoints(13)},
        keycase{"F4 F4 F4", withpoints(15)}, keycase{repeated("F4", 4), withpoints(0)},
        keycase{repeated("F4", 5), withpoints(1)}, keycase{"> > > >", withpoints(0)},
        keycase{"F2", numbersframe()}, keycase{"<", numbersframe()},
        keycase{"F2 F2", numbersframe()}, keycase{"F2 z", marker()}));

TEST_F(viewerrun, MarkerFrameOnScreen) {
    run("Space z");
    ASSERT_EQ(frames.size(), 2u);
    const image picture = pngframe(1);
    ASSERT_EQ(picture.height, 480);
    expecttextrows(picture, 15, 0, 60, 24);  // the F2 hint; the axis letters lie lower
    const frame& drawing = frames[1];
    int onscreen = 0;  // the raised centre point lies above the top edge
    for (size_t k = drawing.size() - 45; k < drawing.size(); k++) {
        const int x = drawing[k].numbers[0];
        const int y = drawing[k].numbers[1];
        if (x >= 0 && x < picture.width && y >= 0 && y < picture.height) {
            EXPECT_EQ(picture.at(x, y), 12) << x << ", " << y;
            onscreen++;
        }
    }
    EXPECT_EQ(onscreen, 40);
}

// ===== The view keys: the axes show the scale and the plane normal in force =====

struct viewcase {
    std::string keys;
    int scale;
    int normalx, normaly;
};

static void PrintTo(const viewcase& c, std::ostream* os) {
    *os << "keys \"" << c.keys << "\"";
}

class viewkeys : public viewerrun, public ::testing::WithParamInterface<viewcase> {};

TEST_P(viewkeys, AxesDrawnWithTheViewTheKeysLeft) {
    run("Space " + GetParam().keys);
    ASSERT_FALSE(frames.empty());
    const frame& last = frames.back();
    ASSERT_GE(last.size(), 939u);

    openheadlessscreenonce();
    ASSERT_FALSE(HasFatalFailure());
    viewerstartstate();
    scale() = GetParam().scale;
    planenormal().x = GetParam().normalx;
    planenormal().y = GetParam().normaly;
    const vector3 ends[3] = {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}};
    extended h, v;
    project(0, 0, 0, &h, &v);
    const pixel origin = mappixel(h, v);
    for (int k = 0; k < 3; k++) {
        project(ends[k].x, ends[k].y, ends[k].z, &h, &v);
        const pixel end = mappixel(h, v);
        EXPECT_EQ(last[936 + k].numbers, (std::vector<int>{origin.x, origin.y, end.x, end.y}))
            << "axis " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, viewkeys,
    ::testing::Values(viewcase{"z", 40, 3, 1}, viewcase{"Up", 40, 3, 1}, viewcase{"Left", 40, 3, 1},
                      viewcase{"Down", 40, 3, 41}, viewcase{"Down Down Up", 40, 3, 41},
                      viewcase{"Down Down Up Up Up", 40, 3, 1}, viewcase{"Right", 40, 43, 1},
                      viewcase{"Right Right Left", 40, 43, 1},
                      viewcase{"Right Left Left", 40, 3, 1}, viewcase{"P", 40, 3, 41},
                      viewcase{"M M K", 40, 43, 1}, viewcase{"Down H", 40, 3, 1},
                      viewcase{"PgDn", 35, 3, 1}, viewcase{repeated("PgDn", 6), 10, 3, 1},
                      viewcase{repeated("PgDn", 7), 5, 3, 1},
                      viewcase{repeated("PgDn", 9), 5, 3, 1},
                      viewcase{repeated("PgDn", 9) + "PgUp", 10, 3, 1}, viewcase{"Q", 35, 3, 1},
                      viewcase{repeated("PgUp", 3), 55, 3, 1}, viewcase{"I I", 50, 3, 1}));

// ===== Points moved, and the closing report =====

struct reportcase {
    std::string keys;
    std::vector<std::string> z;
};

static void PrintTo(const reportcase& c, std::ostream* os) {
    *os << "keys \"" << c.keys.substr(0, 60) << "\"";
}

class closingreport : public ::testing::TestWithParam<reportcase> {};

TEST_P(closingreport, ShowsThePointsAsMoved) {
    const runresult run =
        runprogram({program, "--device", "headless", "--keys", "Space " + GetParam().keys});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, helpscreen + report(GetParam().z));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, closingreport,
    ::testing::Values(
        reportcase{
            "", {"  1.0", "  1.0", "  1.0", "  1.0", " 11.0", "  1.0", "  1.0", "  1.0", "  1.0"}},
        reportcase{
            repeated("Ctrl-F5", 11),
            {"  1.0", "  1.0", "  1.0", "  1.0", "  0.0", "  1.0", "  1.0", "  1.0", "  1.0"}},
        reportcase{
            repeated("Ctrl-F5", 12),
            {"  1.0", "  1.0", "  1.0", "  1.0", " -1.0", "  1.0", "  1.0", "  1.0", "  1.0"}},
        reportcase{
            "a p Alt-F1 Ctrl-F9 Ctrl-F2 Alt-F8 Ctrl-F3 Alt-F6 Ctrl-F7",
            {"  2.0", "  0.0", "  0.0", "  0.0", " 11.0", "  2.0", "  0.0", "  2.0", "  1.0"}},
        reportcase{
            repeated("^", 101) + repeated("Alt-F3", 999) + repeated("Ctrl-F5", 21),
            {"-100.0", "  1.0", "1000.0", "  1.0", "-10.0", "  1.0", "  1.0", "  1.0", "  1.0"}}));

// ===== Keys at the help screen, Esc =====

TEST_F(viewerrun, ExtendedKeyAtTheHelpScreenActsInTheLoop) {
    run("F1");
    ASSERT_EQ(frames.size(), 2u);
    expectframe(frames[0], numbersframe());
    expectframe(frames[1], withoutaxes(1));
    // The first frame is cleared at once, without waiting for a key.
    ASSERT_EQ(framefiles().size(), 1u);
    const std::vector<int> counts = colourcounts(pngframe(0));
    EXPECT_EQ(counts[2], 0);
    EXPECT_GT(counts[12], 0);
}

TEST_F(viewerrun, EscAtTheHelpScreenDoesNotEndTheProgram) {
    run("Esc F3");
    ASSERT_EQ(frames.size(), 2u);
    expectframe(frames[1], withsurface(2, 15));
    EXPECT_EQ(result.output, helpscreen + report({"  1.0", "  1.0", "  1.0", "  1.0", " 11.0",
                                                  "  1.0", "  1.0", "  1.0", "  1.0"}));
}

TEST_F(viewerrun, EscClearsTheScreenAndEndsWithTheReport) {
    run("Space Alt-F5 Esc F3 Alt-F5");
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(frames.size(), 2u);  // nothing is drawn after the last clearing
    EXPECT_EQ(framefiles().size(), 2u);
    EXPECT_EQ(result.output, helpscreen + report({"  1.0", "  1.0", "  1.0", "  1.0", " 12.0",
                                                  "  1.0", "  1.0", "  1.0", "  1.0"}));
}

// ===== No graphics to open =====

TEST_F(viewerrun, WithoutGraphicsTheFirstDrawingCallEndsTheProgram) {
    const runresult run = runprogram({program, "--device", "auto", "--keys", "Space F3", "--trace",
                                      folder + "/trace", "--frames", folder + "/frames"},
                                     true);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output,
              helpscreen + "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
    EXPECT_TRUE(framefiles().empty());
    for (const tracecall& call : readdrawingcalls(folder + "/trace")) {
        EXPECT_EQ(call.name, "setcolor") << "drawn without graphics";
    }
}

// ===== Where the pointer takes the points =====

// A backend of this test's own that keeps, for every frame, the markers the viewer tells it
// of together with the screen as drawn, and the numbers' texts.
struct targetsseen {
    std::vector<pointermarkers> markers;
    std::vector<std::vector<uint8_t>> screens;
    std::vector<std::string> texts;  // "x y text" since the last clearing
    std::vector<std::vector<std::string>> textsofframe;
};
static targetsseen seen;

static void recordtargets(const pointermarkers& markers) {
    seen.markers.push_back(markers);
    const uint8_t* screen = screenpixels();
    seen.screens.emplace_back(screen, screen + 640 * 480);
    seen.textsofframe.push_back(seen.texts);
}

static const backend targetsbackend = {
    .name = "targets",
    .description = "keeps the pointer's targets",
    .open = [](int16_t, int16_t) { return 1; },
    .present = [](const uint8_t*) {},
    .close = [] {},
    .readkey = [] { return int(keyquit); },
    .text =
        [](int16_t x, int16_t y, const char* text, int16_t) {
            seen.texts.push_back(std::to_string(x) + " " + std::to_string(y) + " " + text);
        },
    .cleartexts = [] { seen.texts.clear(); },
    .pointertargets = recordtargets,
};

// After every frame the viewer tells the device where that frame's markers are (point n's
// centre pixel, which is in the points' colour with its four diagonal neighbours, or where
// the number n stands), and when graphics close, that none are. Point 5 stands above the
// top edge but after the third PgDn.
TEST(pointertargets, EveryFrameTellsWhereItsMarkersAre) {
    seen = targetsseen();
    overridebackend(&targetsbackend);
    devicesettings settings =
        headlesssettings(adaptervga, "Space PgDn PgDn PgDn Right F2 Alt-F5 Esc");
    capture(1, [&] {
        ASSERT_EQ(startdevice(settings), -1);
        viewermain();
        stopdevice();
    });
    overridebackend(nullptr);
    resetprogram();
    ASSERT_EQ(seen.markers.size(), 8u) << "seven frames, then graphics closed";
    EXPECT_EQ(seen.markers.back().count, 0);
    const std::vector<int> numbersframes = {0, 5};
    for (size_t shown = 0; shown + 1 < seen.markers.size(); shown++) {
        const pointermarkers& markers = seen.markers[shown];
        ASSERT_EQ(markers.count, 9) << shown;
        bool numbers = std::find(numbersframes.begin(), numbersframes.end(), int(shown)) !=
                       numbersframes.end();
        int onscreen = 0;
        for (int k = 0; k < 9; k++) {
            int x = markers.x[k], y = markers.y[k];
            if (numbers) {
                const std::vector<std::string>& texts = seen.textsofframe[shown];
                std::string label =
                    std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(k + 1);
                EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end())
                    << "frame " << shown << ": " << label;
                continue;
            }
            if (x < 1 || y < 1 || x > 638 || y > 478) {
                continue;
            }
            onscreen++;
            const std::vector<uint8_t>& screen = seen.screens[shown];
            for (int dy : {-1, 0, 1}) {
                for (int dx : {-1, 1, 0}) {
                    if ((dx == 0) != (dy == 0)) {
                        continue;
                    }
                    EXPECT_EQ(screen[(y + dy) * 640 + x + dx], 12)
                        << "frame " << shown << " point " << k + 1;
                }
            }
        }
        EXPECT_GE(onscreen, numbers ? 0 : shown == 3 ? 9 : 8) << "frame " << shown;
    }
}

// ===== Signals and the trace =====

// The viewer waiting for its next key on a pipe, its trace written where it stands: a pipe
// of its own, given as /dev/fd/3.
struct waitingviewer {
    pid_t pid = -1;
    int keys = -1;    // write end of the viewer's standard input
    int unread = -1;  // read end of it, kept to see what the viewer has not read yet
    int trace = -1;   // read end of the trace pipe
};

static waitingviewer startwaitingviewer(const std::string& keybytes,
                                        const std::string& tracepath = "/dev/fd/3") {
    waitingviewer viewer;
    int input[2];
    int traced[2];
    if (pipe(input) != 0 || pipe(traced) != 0) {
        return viewer;
    }
    fcntl(traced[0], F_SETPIPE_SZ, 1 << 20);  // every line of the run, nobody reading yet
    viewer.pid = fork();
    if (viewer.pid == 0) {
        setsid();
        const int devnull = open("/dev/null", O_RDWR);
        dup2(input[0], 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        dup2(traced[1], 3);
        for (int end : {input[0], input[1], traced[0], traced[1], devnull}) {
            if (end > 3) {
                close(end);
            }
        }
        execl(program.c_str(), program.c_str(), "--device", "headless", "--trace",
              tracepath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(traced[1]);
    viewer.keys = input[1];
    viewer.unread = input[0];
    viewer.trace = traced[0];
    EXPECT_EQ(write(viewer.keys, keybytes.data(), keybytes.size()),
              static_cast<ssize_t>(keybytes.size()));
    return viewer;
}

static char processstate(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// Every key read and the process asleep, ten looks in a row: the frame after the last key
// is drawn and the viewer waits for the next one.
static bool waitsforakey(const waitingviewer& viewer) {
    int asleep = 0;
    for (int look = 0; look < 3000 && asleep < 10; look++) {
        int left = 1;
        ioctl(viewer.unread, FIONREAD, &left);
        asleep = left == 0 && processstate(viewer.pid) == 'S' ? asleep + 1 : 0;
        usleep(10000);
    }
    return asleep == 10;
}

// The trace to its end, and how the viewer ended: its exit status, or 128 + the signal.
static std::string finishwaitingviewer(waitingviewer& viewer, int* ending) {
    close(viewer.keys);
    close(viewer.unread);
    std::string text;
    char buffer[65536];
    ssize_t count;
    while ((count = read(viewer.trace, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(count));
    }
    close(viewer.trace);
    int status = 0;
    waitpid(viewer.pid, &status, 0);
    *ending = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return text;
}

// The help screen's key, then Alt-F5 and F3: three frames, some 60 KB of trace, all of it
// still in the program's memory when the signal comes.
static const std::string waitingkeys = std::string("x\0l\0;", 5);

// How a run ended by the signal shows: by that signal, except that a SIGSEGV sent to a
// build under AddressSanitizer reaches the sanitizer's own handler once the program's has
// run, and that reports it and exits with 1.
static int endingbysignal(int signalnumber) {
#if defined(__SANITIZE_ADDRESS__)
    if (signalnumber == SIGSEGV) {
        return 1;
    }
#endif
    return 128 + signalnumber;
}

TEST(viewersignals, AFatalSignalLeavesTheTraceWholeUpToItsLastLine) {
    waitingviewer reference = startwaitingviewer(waitingkeys);
    int ending = -1;
    const std::string whole = finishwaitingviewer(reference, &ending);  // the input's end: Esc
    ASSERT_EQ(ending, 0);
    const size_t lastframe = whole.rfind("\nframe 3\n");
    ASSERT_NE(lastframe, std::string::npos) << whole.substr(0, 200);
    const std::string beforewaiting = whole.substr(0, lastframe + 9);
    for (int signalnumber : {SIGSEGV, SIGABRT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signalnumber));
        waitingviewer viewer = startwaitingviewer(waitingkeys);
        ASSERT_TRUE(waitsforakey(viewer));
        kill(viewer.pid, signalnumber);
        const std::string trace = finishwaitingviewer(viewer, &ending);
        EXPECT_EQ(ending, endingbysignal(signalnumber));
        EXPECT_EQ(trace.size(), beforewaiting.size());
        EXPECT_TRUE(trace == beforewaiting) << "the trace differs from the run's own lines";
    }
    // A quit signal ends the run as Esc does: the same trace as the input's end gives.
    waitingviewer viewer = startwaitingviewer(waitingkeys);
    ASSERT_TRUE(waitsforakey(viewer));
    kill(viewer.pid, SIGTERM);
    EXPECT_TRUE(finishwaitingviewer(viewer, &ending) == whole);
    EXPECT_EQ(ending, 0);
}

// A trace in a file is written without a name, or under a temporary one, until the run ends:
// a fatal signal leaves neither that nor a file under the trace's name.
TEST(viewersignals, AFatalSignalLeavesNoPartialTraceFile) {
    char pattern[] = "/tmp/bezierview-signal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    waitingviewer viewer = startwaitingviewer(waitingkeys, folder + "/trace");
    ASSERT_TRUE(waitsforakey(viewer));
    EXPECT_TRUE(!fs::is_empty(folder) || opensfilein(viewer.pid, folder))
        << "the trace was never opened";
    kill(viewer.pid, SIGSEGV);
    int ending = -1;
    finishwaitingviewer(viewer, &ending);
    EXPECT_EQ(ending, endingbysignal(SIGSEGV));
    EXPECT_TRUE(fs::is_empty(folder)) << "a trace was left behind";
    fs::remove_all(folder);
}
