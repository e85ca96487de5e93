#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "device/contract/adapters.h"
#include "device/contract/backend.h"
#include "device/contract/palette.h"
#include "device/contract/windowplace.h"
#include "device/png/png.h"
#include "device/posix/userdirs.h"
#include "device/system/screenshots.h"
#include "device/system/signals.h"
#include "device/window/keymap.h"
#include "device/window/scaler.h"
#include "device/window/window.h"
#include "device/contract/windowplace.h"
#include "tests/keymodel.h"
#include "tests/xserver.h"

// The window backend on a private X server (Xvfb, 1920 x 1080) with openbox as window
// manager, driven by real key presses from xdotool.

namespace {

xserver desktopserver;
pid_t windowmanager = -1;
std::string xdisplay;

int shell(const std::string& command) {
    std::string full = "export DISPLAY=" + xdisplay + "; " + command;
    return std::system(full.c_str());
}

std::string shelloutput(const std::string& command) {
    std::string full = "export DISPLAY=" + xdisplay + "; " + command;
    std::string output;
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    pclose(pipe);
    return output;
}

// Up to 30 s by default: a machine loaded by parallel builds may take that long to start a
// desktop.
bool waitfor(const std::string& command, int seconds = 30) {
    for (int attempt = 0; attempt < seconds * 20; ++attempt) {
        if (shell(command + " >/dev/null 2>&1") == 0) {
            return true;
        }
        usleep(50000);
    }
    return false;
}

const char* windowname() {
    return program_invocation_short_name;
}

std::string windowid() {
    std::string id = shelloutput(std::string("xdotool search --sync --name '^") + windowname() +
                                 "$' 2>/dev/null | head -1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) {
        id.pop_back();
    }
    return id;
}

// A shell command that presses Esc once the window is width pixels wide: the window manager
// settles a size in its own time, on a busy machine late (at most 5 s is waited).
std::string escapeoncewide(const std::string& window, int width) {
    return "for i in $(seq 100); do xwininfo -id " + window +
           " | grep -q 'Width: " + std::to_string(width) +
           "' && break; sleep 0.05; done; sleep 0.2; xdotool key Escape";
}

// A test pattern that uses every colour and changes at every pixel in both directions.
std::vector<uint8_t> pattern(int16_t width, int16_t height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x + 3 * y) % 16);
        }
    }
    return pixels;
}

uint32_t vgargb(uint8_t colour) {
    const uint8_t* rgb = vgapalette[colour];
    return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
}

struct screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

// The next number of a PPM header, past blanks and comments.
int ppmnumber(const std::string& text, size_t* at) {
    while (*at < text.size() &&
           (std::isspace(static_cast<unsigned char>(text[*at])) || text[*at] == '#')) {
        if (text[*at] == '#') {
            *at = text.find('\n', *at);
            if (*at == std::string::npos) {
                *at = text.size();
                return -1;
            }
        }
        ++*at;
    }
    int value = 0;
    bool any = false;
    while (*at < text.size() && std::isdigit(static_cast<unsigned char>(text[*at]))) {
        value = value * 10 + (text[*at] - '0');
        any = true;
        ++*at;
    }
    return any ? value : -1;
}

// The window as the X server shows it, through xwd and ImageMagick as binary PPM.
screenshot takescreenshot(const std::string& id) {
    std::string ppm = shelloutput("xwd -silent -id " + id + " | convert xwd:- ppm:-");
    screenshot shot;
    if (ppm.compare(0, 2, "P6") != 0) {
        return shot;
    }
    size_t at = 2;
    int width = ppmnumber(ppm, &at);
    int height = ppmnumber(ppm, &at);
    int maxval = ppmnumber(ppm, &at);
    if (width <= 0 || height <= 0 || maxval != 255 ||
        ppm.size() - at - 1 != static_cast<size_t>(width) * height * 3) {
        return shot;
    }
    shot.width = width;
    shot.height = height;
    shot.rgb.assign(ppm.begin() + static_cast<long>(at) + 1, ppm.end());
    return shot;
}

// openbox, waited for until it names itself; one that ends before it does (seen on a loaded
// machine) is started again, and so is one still silent after a minute.
std::string startwindowmanager() {
    std::string ending = "openbox did not start";
    for (int start = 0; start < 3; ++start) {
        windowmanager = startquietprogram({"openbox"});
        auto giveup = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveup) {
            if (shell("wmctrl -m >/dev/null 2>&1") == 0) {
                return "";
            }
            int status = 0;
            if (waitpid(windowmanager, &status, WNOHANG) == windowmanager) {
                windowmanager = -1;
                ending = "openbox ended at start with status " + std::to_string(status);
                break;
            }
            usleep(50000);
        }
        stopprogram(&windowmanager);
    }
    return ending;
}

// The desktop every window test runs on, started once per test program. A desktop that did
// not start fails every test that needs it (a failure in SetUpTestSuite would only skip them,
// and a skipped test proves nothing); the waits are long, since a loaded machine may take
// seconds to start an X server and a window manager.
std::string startdesktop(const std::string& screensize = "1920x1080") {
    desktopserver = startxserver(screensize);
    xdisplay = desktopserver.display;
    if (xdisplay.empty()) {
        return "Xvfb did not start";
    }
    setenv("DISPLAY", xdisplay.c_str(), 1);
    std::string started = startwindowmanager();
    if (!started.empty()) {
        return started;
    }
    // openbox names itself before it is through starting, and a window asking to be shown
    // meanwhile may never be; wait until it has shown one, asking again with a new one.
    bool shown = false;
    for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
        pid_t probe = startquietprogram({"xlogo", "-name", "probewindow"});
        shown = waitfor("wmctrl -l | grep -q probewindow", 3);
        stopprogram(&probe);
    }
    return shown ? "" : "openbox shows no window";
}

std::string desktopfailure;

class windowtest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { desktopfailure = startdesktop(); }
    static void TearDownTestSuite() {
        stopprogram(&windowmanager);
        stopprogram(&desktopserver.pid);
    }

    void SetUp() override { ASSERT_EQ(desktopfailure, "") << "no desktop to test on"; }

    void TearDown() override {
        if (opened) {
            windowbackend.close();
        }
    }

    // Opens the window, shows a frame and waits until it has the focus and the keyboard.
    void openwindow(int16_t width, int16_t height) {
        ASSERT_EQ(windowbackend.open(width, height), 1);
        opened = true;
        frame = pattern(width, height);
        windowbackend.present(frame.data());
        id = windowid();
        ASSERT_FALSE(id.empty());
        ASSERT_EQ(shell("xdotool windowactivate --sync " + id + " >/dev/null 2>&1"), 0);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (SDL_GetGrabbedWindow() == nullptr && std::chrono::steady_clock::now() < deadline) {
            SDL_PumpEvents();
            usleep(10000);
        }
        ASSERT_NE(SDL_GetGrabbedWindow(), nullptr) << "the keyboard was not grabbed";
    }

    // Reads count keys, with a watchdog so that a lost key fails instead of hanging.
    std::vector<int> readkeys(size_t count) {
        std::atomic<bool> done{false};
        std::atomic<bool> timedout{false};
        std::thread watchdog([&done, &timedout] {
            for (int i = 0; i < 600 && !done; ++i) {
                usleep(50000);
            }
            if (!done) {
                timedout = true;
                SDL_Event event;
                SDL_zero(event);
                event.type = SDL_QUIT;
                SDL_PushEvent(&event);
            }
        });
        std::vector<int> keys;
        while (keys.size() < count) {
            int key = windowbackend.readkey();
            keys.push_back(key);
            if (key == keyquit) {
                break;
            }
        }
        done = true;
        watchdog.join();
        EXPECT_FALSE(timedout) << "the keys did not all come within 30 s";
        return keys;
    }

    bool opened = false;
    std::vector<uint8_t> frame;
    std::string id;
};

int ext(int code) {
    return keyextended + code;
}

struct keycase {
    std::string keys;  // xdotool key names
    std::vector<int> codes;
};

// Every extended key, the keys with a control code, characters in their layout, and the
// keys that give the program nothing: modifiers alone, the window's own commands, Alt with
// a letter (which must not type the letter).
std::vector<keycase> keycases() {
    std::vector<keycase> cases;
    const char* modifiers[4] = {"", "shift+", "ctrl+", "alt+"};
    const int firstcode[4] = {59, 84, 94, 104};
    for (int m = 0; m < 4; ++m) {
        keycase row;
        for (int n = 1; n <= 10; ++n) {
            row.keys += std::string(modifiers[m]) + "F" + std::to_string(n) + " ";
            row.codes.push_back(ext(firstcode[m] + n - 1));
        }
        cases.push_back(row);
    }
    cases.push_back({"Up Down Left Right Prior Next Home End Insert Delete",
                     {ext(72), ext(80), ext(75), ext(77), ext(73), ext(81), ext(71), ext(79),
                      ext(82), ext(83)}});
    cases.push_back({"KP_Up KP_Down KP_Left KP_Right KP_Prior KP_Next KP_Home KP_End",
                     {ext(72), ext(80), ext(75), ext(77), ext(73), ext(81), ext(71), ext(79)}});
    cases.push_back({"ctrl+Left ctrl+Right ctrl+Prior ctrl+Next ctrl+Home ctrl+End ctrl+Up",
                     {ext(115), ext(116), ext(132), ext(118), ext(119), ext(117)}});
    cases.push_back({"Escape Return KP_Enter BackSpace Tab shift+Tab ctrl+a ctrl+z",
                     {27, 13, 13, 8, 9, ext(15), 1, 26}});
    cases.push_back({"h p asciicircum f semicolon less H shift+q space 5",
                     {'h', 'p', '^', 'f', ';', '<', 'H', 'Q', ' ', '5'}});
    cases.push_back(
        {"Shift_L Control_L Alt_L Super_L Caps_Lock Caps_Lock alt+x ctrl+alt+y F12", {}});
    cases.push_back({"F11 F11 alt+Return alt+Return", {}});
    return cases;
}

}  // namespace

// Every key the key map gives, for any scancode with any modifiers, is what the PC keyboard's
// rule gives with those modifiers (or, with Ctrl, a letter's control code): the window cannot
// give a code of its own making.
TEST(windowkeys, thekeymapgivesnocodetheruledoesnot) {
    const Uint16 modifiers[] = {KMOD_LSHIFT, KMOD_RCTRL, KMOD_LALT, KMOD_NUM};
    int checked = 0;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; scancode++) {
        bool letter = scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z;
        SDL_Keycode sym = letter ? SDLK_a + (scancode - SDL_SCANCODE_A) : SDLK_UNKNOWN;
        for (int held = 0; held < 16; held++) {
            Uint16 mod = 0;
            for (int m = 0; m < 4; m++) {
                mod |= (held & (1 << m)) ? modifiers[m] : 0;
            }
            SDL_Keysym key = {SDL_Scancode(scancode), sym, mod, 0};
            int code = keydowncode(key);
            if (code == nokey || code == keyquit) {
                continue;
            }
            uint8_t pcheld = ((mod & KMOD_SHIFT) ? pcshift : 0) | ((mod & KMOD_CTRL) ? pcctrl : 0) |
                             ((mod & KMOD_ALT) ? pcalt : 0);
            bool control = letter && (mod & KMOD_CTRL) && code == pccontrolcode(int(sym));
            EXPECT_TRUE(control || modelgives(code, pcheld, pckeyboardfirst))
                << "scancode " << scancode << " modifiers " << mod << " gives " << code;
            checked++;
        }
    }
    EXPECT_GT(checked, 300);
}

TEST(windowplace, integerscalesand43pictures) {
    struct placecase {
        int windowwidth, windowheight;
        int16_t width, height;
        pictureplace expected;
    };
    const placecase cases[] = {
        {1280, 960, 640, 480, {0, 0, 1280, 960}},      // VGA at 2x
        {1920, 1080, 640, 480, {320, 60, 1280, 960}},  // full screen on 1080p: 2x, centred
        {1280, 960, 640, 350, {0, 0, 1280, 960}},      // EGA stretched to 4:3
        {1920, 1440, 640, 350, {0, 20, 1920, 1400}},   // 4 rows per EGA row, 3 % short
        {640, 480, 640, 200, {0, 0, 640, 480}},        // 2 rows would be 17 % short
        {1280, 1000, 640, 200, {0, 0, 1280, 1000}},    // 5 rows: 1000, 4 % tall, fits
        {1280, 960, 640, 200, {0, 0, 1280, 960}},      // 5 rows would not fit
        {320, 240, 640, 480, {0, 0, 320, 240}},        // smaller than 1x: largest 4:3 box
        {1000, 300, 640, 480, {300, 0, 400, 300}},
    };
    for (const placecase& c : cases) {
        pictureplace got = placepicture(c.windowwidth, c.windowheight, c.width, c.height);
        SCOPED_TRACE(std::to_string(c.windowwidth) + "x" + std::to_string(c.windowheight) +
                     " for " + std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
}

// The picture takes each adapter's display shape from its row: a window of the shape's own
// size at scales 1 to 3 is filled (within the whole rows an EGA screen row takes), and a
// window twice as wide as that shape gets the picture centred at the shape's height.
TEST(windowplace, shapecomesfromtheadapterstable) {
    for (const adapter& a : adapters) {
        SCOPED_TRACE(a.name);
        for (int factor = 1; factor <= 3; factor++) {
            int shapeheight = factor * a.width * a.displayheight / a.displaywidth;
            pictureplace got = placepicture(factor * a.width, shapeheight, a.width, a.height);
            EXPECT_EQ(got.width, factor * a.width);
            EXPECT_LE(got.height, shapeheight);
            EXPECT_GE(got.height * 20, shapeheight * 19);
            EXPECT_EQ(startscale(factor * a.width, shapeheight, a.width, a.height), factor);
        }
        int shapeheight = a.width / 2 * a.displayheight / a.displaywidth;
        pictureplace small = placepicture(2 * a.width, shapeheight, a.width, a.height);
        EXPECT_EQ(small.height, shapeheight);
        EXPECT_EQ(small.width * a.displayheight, shapeheight * a.displaywidth);
        EXPECT_EQ(small.x, (2 * a.width - small.width) / 2);
    }
}

// The pointer takes every window pixel for the screen pixel the scaler draws there, in the
// whole scales and the stretched EGA rows alike; around the picture, a place outside the
// screen.
TEST(windowplace, eachwindowpixelistakenforthescreenpixelitshows) {
    const struct {
        int windowwidth, windowheight;
        int16_t width, height;
    } cases[] = {{1280, 960, 640, 480}, {1400, 1000, 640, 480}, {1280, 960, 640, 350},
                 {1000, 800, 640, 350}, {900, 700, 640, 200},   {500, 400, 640, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowwidth) + "x" + std::to_string(c.windowheight));
        std::vector<uint8_t> screen = pattern(c.width, c.height);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.windowwidth, c.windowheight, 32,
                                                              SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(surface, nullptr);
        pictureplace place = placepicture(c.windowwidth, c.windowheight, c.width, c.height);
        drawborders(surface, place);
        drawpicture(surface, {screen.data(), c.width, c.height}, place, {0, 0, c.width, c.height});
        for (int wy = 0; wy < c.windowheight; wy++) {
            int y = screenpixelof(wy, place.y, place.height, c.height);
            const uint32_t* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(surface->pixels) + size_t(wy) * surface->pitch);
            for (int wx = 0; wx < c.windowwidth; wx++) {
                int x = screenpixelof(wx, place.x, place.width, c.width);
                bool inside = wx >= place.x && wx < place.x + place.width && wy >= place.y &&
                              wy < place.y + place.height;
                ASSERT_EQ(x >= 0 && x < c.width && y >= 0 && y < c.height, inside)
                    << wx << "," << wy;
                if (inside) {
                    ASSERT_EQ(row[wx] & 0xFFFFFF, vgargb(screen[size_t(y) * c.width + x]))
                        << wx << "," << wy;
                }
            }
        }
        SDL_FreeSurface(surface);
    }
    EXPECT_EQ(screenpixelof(59, 60, 1280, 640), -1);
    EXPECT_EQ(screenpixelof(-2147483647 - 1, 0, 1, 640), -2147483647);
}

TEST(windowplace, startscalefitsthedesktop) {
    EXPECT_EQ(startscale(1904, 1016, 640, 480), 2);  // 1080p less a frame
    EXPECT_EQ(startscale(1264, 960, 640, 480), 1);   // 1280 x 1024 less a frame: too narrow for 2x
    EXPECT_EQ(startscale(2560, 1440, 640, 480), 3);
    EXPECT_EQ(startscale(300, 200, 640, 480), 1);
}

TEST(windownodisplay, dummyandmissingdisplaysarerefused) {
    const char* olddisplay = std::getenv("DISPLAY");
    std::string saved = olddisplay ? olddisplay : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(windowbackend.open(640, 480), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(windowbackend.open(640, 480), 0);
    // An X display that does not answer: SDL cannot start.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", ":9876", 1);
    EXPECT_EQ(windowbackend.open(640, 480), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    unsetenv("SDL_VIDEODRIVER");
    if (olddisplay) {
        setenv("DISPLAY", saved.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

// Sets an environment variable for the life of the object.
struct scopedenv {
    std::string name, saved;
    bool had;
    scopedenv(const char* variable, const char* value) : name(variable) {
        const char* old = std::getenv(variable);
        had = old != nullptr;
        saved = had ? old : "";
        setenv(variable, value, 1);
    }
    ~scopedenv() {
        if (had) {
            setenv(name.c_str(), saved.c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
};

// A bound that only a hang reaches, whatever the machine's load.
const double hangseconds = 60;

double secondssince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(windownodisplay, asilentdisplayisgivenupafteraboundedwait) {
    silentxserver server;
    ASSERT_FALSE(server.display.empty());
    scopedenv display("DISPLAY", server.display.c_str());
    scopedenv driver("SDL_VIDEODRIVER", "x11");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(windowbackend.open(640, 480), 0);
    // Only a hang runs out: the wait itself is bench_window's figure.
    EXPECT_LT(secondssince(start), hangseconds);
    EXPECT_EQ(std::string(windowbackend.refusal()),
              "the display " + server.display + " does not answer");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(windownodisplay, aquitsignalendsthewaitforasilentdisplay) {
    silentxserver server;
    ASSERT_FALSE(server.display.empty());
    scopedenv display("DISPLAY", server.display.c_str());
    catchsignals(false);
    std::thread sender([] {
        usleep(300000);
        kill(getpid(), SIGINT);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(windowbackend.open(640, 480), 0);
    EXPECT_LT(secondssince(start), hangseconds);
    sender.join();
    // Ended by the signal, not by the display's silence; how soon is bench_window's figure.
    EXPECT_EQ(std::string(windowbackend.refusal()),
              "the program was asked to end while the display was tried");
    EXPECT_TRUE(devicequitrequested());
}

// auto, given up on the silent display, tries the terminal; with neither, the one line on
// standard error names both reasons, and the graphics library's end follows with status 255.
// In a terminal, auto shows the picture there after giving up on the silent display: the
// run ends with status 0 (255 had nothing opened), the wait said on standard error.
TEST(windownodisplay, autoopenstheterminalafterasilentdisplay) {
    silentxserver server;
    ASSERT_FALSE(server.display.empty());
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("test_window_silent_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string socket = (folder / "tmux").string();
    std::string run = "cd " + folder.string() + " && DISPLAY=" + server.display +
                      " TERM=xterm-256color " BEZIER_BINARY_DIR
                      "/bezierview --device auto --keys 'x Esc' 2>err; echo $? >status; sleep 30";
    ASSERT_EQ(
        std::system(("tmux -S " + socket + " new-session -d -x 100 -y 30 \"" + run + "\"").c_str()),
        0);
    std::filesystem::path status = folder / "status";
    auto start = std::chrono::steady_clock::now();
    std::error_code missing;
    while (std::filesystem::file_size(status, missing) == 0 || missing) {
        if (secondssince(start) > 30) {
            break;
        }
        usleep(50000);
    }
    std::string pane = shelloutput("tmux -S " + socket + " capture-pane -p");
    shell("tmux -S " + socket + " kill-server 2>/dev/null");  // gone already when it ended
    auto read = [&folder](const char* name) {
        std::FILE* file = std::fopen((folder / name).string().c_str(), "r");
        std::string text;
        char buffer[4096];
        size_t got;
        while (file != nullptr && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            text.append(buffer, got);
        }
        if (file != nullptr) {
            std::fclose(file);
        }
        return text;
    };
    EXPECT_EQ(read("status"), "0\n");
    EXPECT_EQ(read("err"), "bezierview: the display " + server.display +
                               " does not answer within 2 s; no window\n");
    EXPECT_NE(pane.find("Os ultimos pontos de controle mostrados sao:"), std::string::npos) << pane;
    std::filesystem::remove_all(folder);
}

TEST(windownodisplay, autogoesontotheterminalafterasilentdisplay) {
    silentxserver server;
    ASSERT_FALSE(server.display.empty());
    std::string command = "DISPLAY=" + server.display +
                          " " BEZIER_BINARY_DIR
                          "/bezierview --device auto --keys Esc </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_NE(output.find("bezierview: nowhere to show the graphics: no window (the display " +
                          server.display +
                          " does not answer); no terminal (standard input is "
                          "not a terminal). Use --device headless with --keys, or run it in a "
                          "terminal\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("BGI Error: Graphics not initialized"), std::string::npos) << output;
}

// A command's standard output and error, and its exit status.
struct commandresult {
    std::string output;
    int status = -1;
};

commandresult runcommand(const std::string& command) {
    commandresult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The dynamic loader's list of the files it maps (LD_DEBUG=files), with the program's output.
commandresult mappedfiles(const std::string& arguments) {
    return runcommand("LD_DEBUG=files " + arguments + " </dev/null");
}

const std::string programs = BEZIER_BINARY_DIR;

// SDL and the libraries under it are mapped only when the window is tried: never by a
// headless run, never by bezierplot, which has no window at all.
TEST(windowmodule, onlythewindowdevicemapssdl) {
    commandresult headless =
        mappedfiles(programs + "/bezierview --device headless --keys 'x Esc' --trace /dev/null");
    EXPECT_EQ(headless.status, 0) << headless.output;
    EXPECT_NE(headless.output.find("libpng"), std::string::npos) << "LD_DEBUG shows nothing";
    EXPECT_EQ(headless.output.find("SDL"), std::string::npos) << headless.output;
    EXPECT_EQ(headless.output.find("bezierview-window"), std::string::npos);
    commandresult plot = mappedfiles(programs + "/bezierplot --img /dev/null");
    EXPECT_EQ(plot.status, 0) << plot.output;
    EXPECT_EQ(plot.output.find("SDL"), std::string::npos) << plot.output;
    commandresult readelf =
        runcommand("readelf -d " + programs + "/bezierplot " + programs + "/bezierview");
    EXPECT_NE(readelf.output.find("libpng"), std::string::npos) << readelf.output;
    EXPECT_EQ(readelf.output.find("SDL"), std::string::npos) << readelf.output;
}

// A copy of the viewer in a fresh folder, where a test lays the module it wants beside it.
struct programcopy {
    std::filesystem::path folder;
    std::string program;
    explicit programcopy(const std::string& name) {
        folder = std::filesystem::temp_directory_path() /
                 ("test_window_" + name + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(programs + "/bezierview", folder / "bezierview");
        program = (folder / "bezierview").string();
    }
    ~programcopy() { std::filesystem::remove_all(folder); }
    std::string module() const { return (folder / "bezierview-window.so").string(); }
};

const char fakeloaded[] = "the fake window module is loaded";

// A program without its module has no window: --device window says why, auto goes on. A
// display is named, since without one no module is looked for.
TEST(windowmodule, amissingmodulemeansnowindow) {
    programcopy copy("nomodule");
    std::string folder = copy.folder.string();
    commandresult window =
        runcommand("DISPLAY=:97 " + copy.program + " --device window --keys Esc </dev/null");
    EXPECT_EQ(window.status, 255);
    EXPECT_NE(window.output.find("bezierview: nowhere to show the graphics: no window (the window "
                                 "module bezierview-window.so is neither in " +
                                 folder + "/ nor in " + folder + "/../lib"),
              std::string::npos)
        << window.output;
    commandresult automatic =
        runcommand("DISPLAY=:97 " + copy.program + " --device auto --keys Esc </dev/null");
    EXPECT_EQ(automatic.status, 255);
    EXPECT_NE(automatic.output.find("no terminal (standard input is not a terminal)"),
              std::string::npos)
        << automatic.output;
}

// With no display named the module is never loaded, whichever way the window is tried: as
// the device, by auto, or to show the console of a program started with no terminal.
TEST(windowmodule, nodisplaynamedloadsnomodule) {
    programcopy copy("nodisplay");
    std::filesystem::copy_file(BEZIER_FAKE_MODULES "/fakewindow-otherlayout.so", copy.module());
    for (const char* arguments : {"--device window --keys Esc", "--device auto --keys Esc", ""}) {
        SCOPED_TRACE(arguments);
        commandresult run = runcommand("env -u DISPLAY -u WAYLAND_DISPLAY " + copy.program + " " +
                                       arguments + " </dev/null");
        EXPECT_EQ(run.output.find(fakeloaded), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("no window (no display: DISPLAY and WAYLAND_DISPLAY are unset)"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.status, 255);
    }
}

// A module cut short (a half-copied install) would be mapped and end the program with
// SIGBUS; one built for another layout of the backends' row, or whose row lacks its hooks,
// would be called wrongly. Each is refused with a message, and auto goes on to the terminal.
TEST(windowmodule, amodulethatdoesnotfitisrefused) {
    struct modulecase {
        const char* name;
        std::string source;
        std::uintmax_t keptbytes;  // 0: the whole file
        std::string said;
    };
    const std::string real = programs + "/bezierview-window.so";
    const std::uintmax_t size = std::filesystem::file_size(real);
    const modulecase cases[] = {
        // Inside the segments the dynamic loader maps: its first touch past the end faults.
        {"cut inside its code", real, 8192, "is cut short (8192 bytes"},
        {"cut at the end", real, size - 1, "is cut short (" + std::to_string(size - 1) + " bytes"},
        {"another layout", BEZIER_FAKE_MODULES "/fakewindow-otherlayout.so", 0,
         "was built for another version of the program (interface 0x"},
        {"no hooks", BEZIER_FAKE_MODULES "/fakewindow-nohooks.so", 0, "has no window backend"},
    };
    for (const modulecase& c : cases) {
        SCOPED_TRACE(c.name);
        programcopy copy("unfit");
        std::filesystem::copy_file(c.source, copy.module());
        if (c.keptbytes != 0) {
            std::filesystem::resize_file(copy.module(), c.keptbytes);
        }
        std::string refused = "no window (the window module " + copy.module() + " " + c.said;
        commandresult window =
            runcommand("DISPLAY=:97 " + copy.program + " --device window --keys Esc </dev/null");
        EXPECT_EQ(window.status, 255) << window.output;
        EXPECT_NE(window.output.find("bezierview: nowhere to show the graphics: " + refused),
                  std::string::npos)
            << window.output;
        commandresult automatic =
            runcommand("DISPLAY=:97 " + copy.program + " --keys Esc </dev/null");
        EXPECT_EQ(automatic.status, 255) << automatic.output;
        EXPECT_NE(automatic.output.find(refused), std::string::npos) << automatic.output;
        EXPECT_NE(automatic.output.find("; no terminal (standard input is not a terminal)"),
                  std::string::npos)
            << automatic.output;
    }
}

// A way to run a command without /proc: a mount namespace of its own with an empty /proc;
// empty when this machine gives none (no root, no user namespaces).
std::string withoutproc() {
    for (std::string unshare : {"unshare --mount --propagation private",
                                "unshare --map-root-user --mount --propagation private"}) {
        if (runcommand(unshare + " sh -c 'mount -t tmpfs none /proc && ! test -e /proc/self'")
                .status == 0) {
            return unshare;
        }
    }
    return "";
}

// Where the program cannot tell its own folder (no /proc in a chroot or a sandbox), no
// module is loaded at all: not the one in the current folder, which anyone may have put there.
TEST(windowmodule, noprocmeansnomodule) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime reads /proc/self/maps: the program cannot start "
                    "without /proc in this build (the normal build runs this test)";
#endif
    std::string unshare = withoutproc();
    if (unshare.empty()) {
        GTEST_SKIP() << "cannot hide /proc here: unshare needs root or user namespaces";
    }
    programcopy copy("noproc");
    programcopy planted("noproccurrent");
    std::filesystem::copy_file(BEZIER_FAKE_MODULES "/fakewindow-otherlayout.so", planted.module());
    commandresult run = runcommand(unshare + " sh -c 'mount -t tmpfs none /proc && cd " +
                                   planted.folder.string() + " && export DISPLAY=:97 && exec " +
                                   copy.program + " --device window --keys Esc' </dev/null");
    EXPECT_EQ(run.output.find(fakeloaded), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("no window (the window module is not looked for: the program's own "
                              "folder is unknown (/proc/self/exe: No such file or directory))"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.status, 255);
}

TEST_F(windowtest, keysgivetheirdoscodes) {
    openwindow(640, 480);
    for (const keycase& c : keycases()) {
        SCOPED_TRACE(c.keys);
        // Esc closes each group, so that a key that wrongly gives nothing or gives too
        // much shows as a difference in the group.
        ASSERT_EQ(shell("xdotool key --delay 5 " + c.keys + " Escape"), 0);
        std::vector<int> expected = c.codes;
        expected.push_back(27);
        EXPECT_EQ(readkeys(expected.size()), expected);
    }
}

TEST_F(windowtest, textinputgivescodepage437) {
    // What a layout or an input method types arrives as UTF-8 text, several characters at
    // a time when an input method commits them; characters outside code page 437 give
    // nothing.
    openwindow(640, 480);
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text.text, sizeof event.text.text, "%s", "\u00e7\u00e9\u20aca\u00c7");
    SDL_PushEvent(&event);
    ASSERT_EQ(shell("xdotool key Escape"), 0);
    EXPECT_EQ(readkeys(5), (std::vector<int>{135, 130, 'a', 128, 27}));
}

TEST_F(windowtest, desktopkeysreachtheprogramwhilegrabbed) {
    openwindow(640, 480);
    // openbox closes the window on Alt-F4 unless the program holds the keyboard.
    ASSERT_EQ(shell("xdotool key alt+F4 ctrl+F5 alt+F2 Escape"), 0);
    EXPECT_EQ(readkeys(4), (std::vector<int>{ext(107), ext(98), ext(105), 27}));
}

// Checks every window pixel of a 2x VGA picture at (left, top) in the window.
void expectdoublescale(const screenshot& shot, const std::vector<uint8_t>& frame, int left,
                       int top) {
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 1280; ++x) {
            ASSERT_EQ(shot.at(left + x, top + y), vgargb(frame[(y / 2) * 640 + x / 2]))
                << x << "," << y;
        }
    }
}

TEST_F(windowtest, ctrlcendstheprogramasescdoes) {
    openwindow(640, 480);
    ASSERT_EQ(shell("xdotool key ctrl+c"), 0);
    EXPECT_EQ(readkeys(1), std::vector<int>{keyquit});
}

// The grab follows the focus: another window activated takes the keyboard back for the
// desktop, and the viewer's window takes it again when it is activated again.
bool waitforgrab(bool grabbed) {
    for (int attempt = 0; attempt < 3000; ++attempt) {
        SDL_PumpEvents();
        if ((SDL_GetGrabbedWindow() != nullptr) == grabbed) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

TEST_F(windowtest, focuslossreleasesthekeyboard) {
    openwindow(640, 480);
    pid_t other = startquietprogram({"xlogo", "-name", "otherwindow"});
    ASSERT_TRUE(waitfor("xdotool search --name otherwindow"));
    ASSERT_EQ(shell("xdotool search --name otherwindow windowactivate --sync"), 0);
    EXPECT_TRUE(waitforgrab(false)) << "the keyboard stayed grabbed without the focus";
    ASSERT_EQ(shell("xdotool windowactivate --sync " + id), 0);
    EXPECT_TRUE(waitforgrab(true)) << "the keyboard was not taken again with the focus";
    stopprogram(&other);
}

TEST_F(windowtest, vgapictureatdoublescale) {
    openwindow(640, 480);
    screenshot shot = takescreenshot(id);
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 960);
    expectdoublescale(shot, frame, 0, 0);
}

TEST_F(windowtest, nextframechangedinplacesisshownwhole) {
    openwindow(640, 480);
    auto change = [this](int x, int y) {
        uint8_t& pixel = frame[y * 640 + x];
        pixel = static_cast<uint8_t>((pixel + 5) % 16);
    };
    // Whole rows at both edges and in the middle.
    for (int row : {0, 1, 200, 201, 202, 479}) {
        for (int x = 0; x < 640; ++x) {
            change(x, row);
        }
    }
    windowbackend.present(frame.data());
    expectdoublescale(takescreenshot(id), frame, 0, 0);
    // A small block, then the two corners.
    for (int y = 230; y < 236; ++y) {
        for (int x = 317; x < 330; ++x) {
            change(x, y);
        }
    }
    windowbackend.present(frame.data());
    expectdoublescale(takescreenshot(id), frame, 0, 0);
    change(0, 479);
    change(639, 0);
    windowbackend.present(frame.data());
    expectdoublescale(takescreenshot(id), frame, 0, 0);
}

TEST_F(windowtest, resizedwindowcentresthepicture) {
    openwindow(640, 480);
    ASSERT_EQ(shell("xdotool windowsize --sync " + id + " 1400 1000"), 0);
    // The window draws itself again while waiting for a key.
    ASSERT_EQ(shell("sleep 0.3; xdotool key Escape"), 0);
    ASSERT_EQ(readkeys(1), std::vector<int>{27});
    screenshot shot = takescreenshot(id);
    ASSERT_EQ(shot.width, 1400);
    ASSERT_EQ(shot.height, 1000);
    expectdoublescale(shot, frame, 60, 20);
    EXPECT_EQ(shot.at(59, 500), 0u);
    EXPECT_EQ(shot.at(1340, 500), 0u);
    EXPECT_EQ(shot.at(700, 19), 0u);
    EXPECT_EQ(shot.at(700, 980), 0u);
}

TEST_F(windowtest, egapicturestretchedto43) {
    openwindow(640, 350);
    screenshot shot = takescreenshot(id);
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 960);
    // The window row in the middle of each screen row's band shows that row.
    for (int row = 0; row < 350; ++row) {
        int y = (2 * row + 1) * 960 / 700;
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(shot.at(2 * x, y), vgargb(frame[row * 640 + x])) << x << "," << row;
        }
    }
}

TEST_F(windowtest, fullscreenkeepsthepicture) {
    openwindow(640, 480);
    // The window turns full screen while the program waits for a key; Esc comes once the
    // window has the screen's size.
    ASSERT_EQ(shell("(xdotool key F11; " + escapeoncewide(id, 1920) + ") &"), 0);
    ASSERT_EQ(readkeys(1), std::vector<int>{27});
    screenshot shot = takescreenshot(id);
    ASSERT_EQ(shot.width, 1920);
    ASSERT_EQ(shot.height, 1080);
    for (int y = 0; y < 1080; y += 7) {
        for (int x = 0; x < 1920; x += 5) {
            bool inside = x >= 320 && x < 1600 && y >= 60 && y < 1020;
            uint32_t expected = inside ? vgargb(frame[((y - 60) / 2) * 640 + (x - 320) / 2]) : 0;
            ASSERT_EQ(shot.at(x, y), expected) << x << "," << y;
        }
    }
}

// A home of its own for a test, with the environment that names it; both put back after.
struct temporaryhome {
    std::filesystem::path folder;
    std::string savedhome, savedconfig;
    bool hadconfig = false;
    explicit temporaryhome(const std::string& name) {
        folder = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "work");
        savedhome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        hadconfig = std::getenv("XDG_CONFIG_HOME") != nullptr;
        savedconfig = hadconfig ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("HOME", folder.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void userdirs(const std::string& text) const {
        std::filesystem::create_directories(folder / ".config");
        FILE* file = std::fopen((folder / ".config" / "user-dirs.dirs").c_str(), "w");
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
    ~temporaryhome() {
        setenv("HOME", savedhome.c_str(), 1);
        if (hadconfig) {
            setenv("XDG_CONFIG_HOME", savedconfig.c_str(), 1);
        }
        std::filesystem::remove_all(folder);
    }
};

// The pictures folder as xdg-user-dirs names it, else ~/Pictures, else the current folder.
TEST(windowpictures, thexdgfolderthenpicturesthenthecurrentfolder) {
    const struct {
        const char* line;
        const char* named;  // "" for none; H stands for the home folder
    } entries[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Imagens\"", "H/Imagens"},
        {"  XDG_PICTURES_DIR=\"/srv/shots\"  # shared", "/srv/shots"},
        {"XDG_PICTURES_DIR=\"$HOME/My\\\"Shots\"", "H/My\"Shots"},
        {"XDG_PICTURES_DIR=\"$HOME\"", "H"},
        {"# XDG_PICTURES_DIR=\"$HOME/Imagens\"", ""},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", ""},
        {"XDG_PICTURES_DIR=\"relative/Imagens\"", ""},
        {"XDG_PICTURES_DIR=\"$HOME/Imagens", ""},
        {"XDG_PICTURES_DIR=$HOME/Imagens", ""},
    };
    for (const auto& entry : entries) {
        std::string expected = entry.named;
        if (!expected.empty() && expected[0] == 'H') {
            expected = "/home/u" + expected.substr(1);
        }
        EXPECT_EQ(xdgpicturesentry(entry.line, "/home/u"), expected) << entry.line;
    }
    temporaryhome home("test_window_pictures");
    std::string root = home.folder.string();
    EXPECT_EQ(picturesfolder(), "");
    std::filesystem::create_directories(home.folder / "Pictures");
    EXPECT_EQ(picturesfolder(), root + "/Pictures");
    home.userdirs("XDG_PICTURES_DIR=\"$HOME/Imagens\"\n");
    EXPECT_EQ(picturesfolder(), root + "/Pictures");  // named, but not there
    std::filesystem::create_directories(home.folder / "Imagens");
    EXPECT_EQ(picturesfolder(), root + "/Imagens");
    home.userdirs("XDG_PICTURES_DIR=\"$HOME/\"\n");  // switched off
    EXPECT_EQ(picturesfolder(), root + "/Pictures");
    std::filesystem::create_directories(home.folder / "elsewhere");
    FILE* file = std::fopen((home.folder / "elsewhere" / "user-dirs.dirs").c_str(), "w");
    std::fputs("XDG_PICTURES_DIR=\"$HOME/Imagens\"\n", file);
    std::fclose(file);
    setenv("XDG_CONFIG_HOME", (root + "/elsewhere").c_str(), 1);
    EXPECT_EQ(picturesfolder(), root + "/Imagens");
    unsetenv("XDG_CONFIG_HOME");
}

std::string windowtitle(const std::string& id) {
    std::string title = shelloutput("xdotool getwindowname " + id + " 2>/dev/null");
    while (!title.empty() && title.back() == '\n') {
        title.pop_back();
    }
    return title;
}

// Print Screen saves the picture shown under the next free number in the pictures folder,
// and the title bar says where for a few seconds; a folder that cannot be written is said
// there too.
TEST_F(windowtest, printscreensavesnumberedpngs) {
    temporaryhome home("test_window_shots");
    std::filesystem::path shots = home.folder / "Imagens";
    std::filesystem::create_directories(shots);
    home.userdirs("XDG_PICTURES_DIR=\"$HOME/Imagens\"\n");
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(home.folder / "work");
    openwindow(640, 350);
    ASSERT_EQ(shell("xdotool key Print Print Escape"), 0);
    EXPECT_EQ(readkeys(1), std::vector<int>{27});
    for (const char* number : {"0001", "0002"}) {
        std::string name = (shots / (std::string(windowname()) + "-" + number + ".png")).string();
        std::vector<uint8_t> pixels;
        int16_t width = 0, height = 0;
        std::string error;
        ASSERT_EQ(readscreenpng(name.c_str(), &pixels, &width, &height, &error), 1)
            << name << ": " << error;
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 350);
        EXPECT_EQ(pixels, frame);
    }
    EXPECT_FALSE(std::filesystem::exists(shots / (std::string(windowname()) + "-0003.png")));
    EXPECT_TRUE(std::filesystem::is_empty(home.folder / "work"));
    EXPECT_EQ(windowtitle(id), std::string(windowname()) + " - Tela salva em " +
                                   (shots / (std::string(windowname()) + "-0002.png")).string());
    std::filesystem::permissions(
        shots, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    bool root = geteuid() == 0;  // root writes anywhere: nothing to refuse
    ASSERT_EQ(shell("xdotool key Print Escape"), 0);
    EXPECT_EQ(readkeys(1), std::vector<int>{27});
    if (!root) {
        EXPECT_EQ(windowtitle(id),
                  std::string(windowname()) + " - Nao foi possivel salvar a tela em " +
                      (shots / (std::string(windowname()) + "-0003.png")).string() +
                      ": Permission denied");
    }
    std::filesystem::permissions(shots, std::filesystem::perms::owner_all);
    std::filesystem::current_path(previous);
}

// A pictures folder whose name is not UTF-8 (Latin-1 here) gets the screenshot under its own
// bytes, and the title still says where, each byte that is no UTF-8 shown as U+FFFD.
TEST_F(windowtest, printscreenintoafoldernamednotinutf8isstillsaid) {
    temporaryhome home("test_window_latin1");
    std::filesystem::path shots = home.folder / "Imagens \xe1";
    std::filesystem::create_directories(shots);
    home.userdirs("XDG_PICTURES_DIR=\"$HOME/Imagens \xe1\"\n");
    openwindow(640, 480);
    ASSERT_EQ(shell("xdotool key Print Escape"), 0);
    EXPECT_EQ(readkeys(1), std::vector<int>{27});
    std::string file = std::string(windowname()) + "-0001.png";
    EXPECT_TRUE(std::filesystem::exists(shots / file));
    EXPECT_EQ(windowtitle(id), std::string(windowname()) + " - Tela salva em " +
                                   home.folder.string() + "/Imagens \xef\xbf\xbd/" + file);
}

// The notice gives the title back to the program's name after a few seconds.
TEST_F(windowtest, thetitlesaysthenoticeforafewseconds) {
    temporaryhome home("test_window_notice");
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(home.folder / "work");
    openwindow(640, 480);
    ASSERT_EQ(shell("(xdotool key Print; sleep 7; xdotool key Escape) &"), 0);
    EXPECT_EQ(readkeys(1), std::vector<int>{27});
    EXPECT_EQ(windowtitle(id), windowname());
    EXPECT_TRUE(
        std::filesystem::exists(home.folder / "work" / (std::string(windowname()) + "-0001.png")));
    std::filesystem::current_path(previous);
}

// The window carries the program's icon (_NET_WM_ICON: width, height, then the pixels).
TEST_F(windowtest, thewindowhastheprogramsicon) {
    openwindow(640, 480);
    std::string icon = shelloutput("xprop -id " + id +
                                   " -f _NET_WM_ICON 32c ' = $0 x $1, $2, $1000\\n' _NET_WM_ICON");
    // 48 x 48 ARGB pixels: the top-left corner outside the round tile, a pixel of the tile's
    // edge row opaque.
    unsigned width = 0, height = 0, corner = 1, edge = 0;
    ASSERT_EQ(std::sscanf(icon.c_str(), "_NET_WM_ICON(CARDINAL) = %u x %u, %u, %u", &width, &height,
                          &corner, &edge),
              4)
        << icon;
    EXPECT_EQ(width, 48u);
    EXPECT_EQ(height, 48u);
    EXPECT_EQ(corner >> 24, 0u);
    EXPECT_EQ(edge >> 24, 255u);
}

TEST_F(windowtest, closerequestquits) {
    openwindow(640, 480);
    ASSERT_EQ(shell(std::string("wmctrl -c ") + windowname()), 0);
    EXPECT_EQ(readkeys(1), std::vector<int>{keyquit});
    EXPECT_EQ(windowbackend.readkey(), keyquit);  // and stays so
}

TEST_F(windowtest, quitsignalwakesthewait) {
    catchsignals(false);
    openwindow(640, 480);
    std::thread sender([] {
        usleep(300000);
        kill(getpid(), SIGTERM);
    });
    EXPECT_EQ(readkeys(1), std::vector<int>{keyquit});
    sender.join();
    EXPECT_TRUE(devicequitrequested());
}

// A key typed a while after the wait began wakes it; the processor time the wait takes
// meanwhile is bench_window's figure.
TEST_F(windowtest, akeytypedlaterwakesthewait) {
    openwindow(640, 480);
    ASSERT_EQ(shell("(sleep 1; xdotool key Escape) &"), 0);
    EXPECT_EQ(readkeys(1), std::vector<int>{27});
}

// No display: one line of ours on standard error, nothing of SDL's or the libraries under it
// (libwayland says "XDG_RUNTIME_DIR is invalid or not set" where that is unset), then the
// graphics library's message and status 255.
TEST(windowmodule, nodisplaysaysonelineofitsown) {
    commandresult result =
        runcommand("(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR " + programs +
                   "/bezierview --device window --keys Esc </dev/null 2>&1 >/dev/null)");
    EXPECT_EQ(result.output,
              "bezierview: nowhere to show the graphics: no window (no display: DISPLAY and "
              "WAYLAND_DISPLAY are unset). Use --device headless with --keys, or run it in a "
              "terminal\n");
    EXPECT_EQ(result.status, 255);
}

// With a display the window device maps SDL through its module, and ends as usual.
TEST_F(windowtest, thewindowdevicemapssdlthroughitsmodule) {
    commandresult window = mappedfiles(programs + "/bezierview --device window --keys 'x Esc'");
    EXPECT_EQ(window.status, 0) << window.output;
    EXPECT_NE(window.output.find("bezierview-window.so"), std::string::npos) << window.output;
    EXPECT_NE(window.output.find("libSDL2"), std::string::npos) << window.output;
    EXPECT_NE(window.output.find("Os ultimos pontos de controle mostrados sao:"),
              std::string::npos);
}

// Below the screen's own size whole rows of every text would be lost: the window is never
// made smaller, and at that size shows the screen pixel for pixel.
TEST_F(windowtest, thewindowisnevermadesmallerthanthescreen) {
    openwindow(640, 480);
    ASSERT_EQ(shell("xdotool windowsize " + id + " 320 240"), 0);
    // The window manager answers the request in its own time, on a busy machine late: the
    // key that ends the wait goes only once the window has its settled size again.
    ASSERT_EQ(shell("sleep 0.5; " + escapeoncewide(id, 640)), 0);
    ASSERT_EQ(readkeys(1), std::vector<int>{27});
    screenshot shot = takescreenshot(id);
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(shot.at(x, y), vgargb(frame[y * 640 + x])) << x << "," << y;
        }
    }
}

// Full screen on 1920 x 1080 for EGA: the largest whole horizontal scale whose 4:3 picture
// fits (2, 1280 x 960), centred, the tall pixels stretched to 4:3 as in a window.
TEST_F(windowtest, fullscreenegakeeps43atawholescale) {
    openwindow(640, 350);
    ASSERT_EQ(shell("(xdotool key F11; " + escapeoncewide(id, 1920) + ") &"), 0);
    ASSERT_EQ(readkeys(1), std::vector<int>{27});
    screenshot shot = takescreenshot(id);
    ASSERT_EQ(shot.width, 1920);
    ASSERT_EQ(shot.height, 1080);
    for (int row = 0; row < 350; ++row) {
        int y = 60 + (2 * row + 1) * 960 / 700;
        for (int x = 0; x < 640; x += 3) {
            ASSERT_EQ(shot.at(320 + 2 * x, y), vgargb(frame[row * 640 + x])) << x << "," << row;
        }
    }
    for (int y = 0; y < 1080; y += 9) {
        EXPECT_EQ(shot.at(319, y), 0u);
        EXPECT_EQ(shot.at(1600, y), 0u);
    }
    for (int x = 0; x < 1920; x += 9) {
        EXPECT_EQ(shot.at(x, 59), 0u);
        EXPECT_EQ(shot.at(x, 1020), 0u);
    }
}

// ---- The mouse, its wheel and touches ------------------------------------------------------

// Point 1's marker at screen pixel (100, 100), point 2's at (300, 50); the others left out.
pointermarkers twomarkers() {
    pointermarkers markers;
    markers.count = 2;
    markers.x[0] = 100, markers.y[0] = 100;
    markers.x[1] = 300, markers.y[1] = 50;
    return markers;
}

// xdotool's mouse in the window's own pixels: the picture is at twice the screen's size, so
// screen pixel (x, y) shows at window pixels (2x, 2y) to (2x + 1, 2y + 1).
std::string mouseat(const std::string& window, int x, int y) {
    return "xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
           std::to_string(y) + "; ";
}

TEST_F(windowtest, mousedragsandthewheelgivekeys) {
    openwindow(640, 480);
    windowbackend.pointertargets(twomarkers());
    const struct {
        const char* what;
        std::string actions;  // shell commands; each group ends with Esc
        std::vector<int> keys;
    } cases[] = {
        {"a drag right and down, 32 and 16 screen pixels",
         mouseat(id, 400, 400) + "xdotool mousedown 1; " + mouseat(id, 464, 432) +
             "xdotool mouseup 1",
         {ext(77), ext(80), ext(77)}},
        {"a drag in steps",
         mouseat(id, 400, 400) + "xdotool mousedown 1; " + mouseat(id, 420, 400) +
             mouseat(id, 440, 400) + mouseat(id, 460, 400) + "xdotool mouseup 1",
         {ext(77)}},
        {"a click and another button's drag",
         mouseat(id, 400, 400) + "xdotool click 1; xdotool mousedown 3; " + mouseat(id, 600, 400) +
             "xdotool mouseup 3",
         {}},
        {"a drag up from point 1's marker",
         mouseat(id, 201, 201) + "xdotool mousedown 1; " + mouseat(id, 201, 137) +
             "xdotool mouseup 1",
         {ext(104), ext(104)}},
        {"a drag down from near point 2's marker",
         mouseat(id, 606, 94) + "xdotool mousedown 1; " + mouseat(id, 606, 130) +
             "xdotool mouseup 1",
         {ext(95)}},
        {"the wheel",
         mouseat(id, 400, 400) + "xdotool click 4; xdotool click 4",
         {ext(73), ext(73)}},
        {"the wheel towards the user", "xdotool click 5", {ext(81)}},
        {"a key typed after a drag comes after its keys",
         mouseat(id, 400, 400) + "xdotool mousedown 1; " + mouseat(id, 336, 400) +
             "xdotool mouseup 1; xdotool key F1",
         {ext(75), ext(75), ext(59)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(shell(c.actions + "; xdotool key Escape"), 0);
        std::vector<int> expected = c.keys;
        expected.push_back(27);
        EXPECT_EQ(readkeys(expected.size()), expected);
    }
    // The cursor: a hand over a marker, the arrow elsewhere.
    ASSERT_EQ(shell(mouseat(id, 201, 201) + "xdotool key Escape"), 0);
    ASSERT_EQ(readkeys(1), std::vector<int>{27});
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor()) << "no hand over point 1";
    ASSERT_EQ(shell(mouseat(id, 400, 400) + "xdotool key Escape"), 0);
    ASSERT_EQ(readkeys(1), std::vector<int>{27});
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

// In a window wider than the picture's shape the border gives nothing: a press there drags
// nothing, and travel counts only within the picture, whose place the layout gives.
TEST_F(windowtest, thepointermapsthroughthewindowslayout) {
    openwindow(640, 480);
    windowbackend.pointertargets(twomarkers());
    ASSERT_EQ(shell("xdotool windowsize --sync " + id + " 1400 1000"), 0);
    // The picture is at (60, 20): screen pixel (x, y) is at window pixel (60 + 2x, 20 + 2y).
    ASSERT_EQ(shell("sleep 0.3; " + mouseat(id, 30, 500) + "xdotool mousedown 1; " +
                    mouseat(id, 200, 500) + "xdotool mouseup 1; " + mouseat(id, 261, 221) +
                    "xdotool mousedown 1; " + mouseat(id, 261, 100) + mouseat(id, 261, -300) +
                    "xdotool mouseup 1; xdotool key Escape"),
              0);
    // From point 1's marker at row 100 up to the picture's top edge: 100 pixels, six steps.
    EXPECT_EQ(readkeys(7),
              (std::vector<int>{ext(104), ext(104), ext(104), ext(104), ext(104), ext(104), 27}));
}

// Touches come as SDL's finger events (pushed here: Xvfb has no touch screen): one finger
// drags, two pinch; the mouse SDL makes of a touch gives nothing of its own; a lost focus ends
// what is down.
TEST_F(windowtest, fingersdragandpinch) {
    openwindow(640, 480);
    windowbackend.pointertargets(twomarkers());
    auto finger = [](Uint32 type, SDL_FingerID which, float x, float y) {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.tfinger.fingerId = which;
        event.tfinger.x = x / 1280.0f;  // a share of the window's width and height
        event.tfinger.y = y / 960.0f;
        SDL_PushEvent(&event);
    };
    auto touchmouse = [](Uint32 type) {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.button.which = SDL_TOUCH_MOUSEID;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = 400;
        event.button.y = 400;
        SDL_PushEvent(&event);
    };
    finger(SDL_FINGERDOWN, 1, 400, 400);
    touchmouse(SDL_MOUSEBUTTONDOWN);
    finger(SDL_FINGERMOTION, 1, 464, 400);
    touchmouse(SDL_MOUSEBUTTONUP);
    finger(SDL_FINGERDOWN, 2, 664, 400);  // 100 screen pixels apart
    finger(SDL_FINGERMOTION, 2, 792, 400);
    finger(SDL_FINGERUP, 2, 792, 400);
    finger(SDL_FINGERUP, 1, 464, 400);
    finger(SDL_FINGERDOWN, 3, 220, 220);  // a fingertip from point 1's marker
    finger(SDL_FINGERMOTION, 3, 220, 180);
    SDL_Event lost;
    SDL_zero(lost);
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&lost);
    finger(SDL_FINGERMOTION, 3, 220, 100);
    finger(SDL_FINGERUP, 3, 220, 100);
    ASSERT_EQ(shell("xdotool key Escape"), 0);
    EXPECT_EQ(readkeys(6), (std::vector<int>{ext(77), ext(77), ext(73), ext(73), ext(104), 27}));
}

// A desktop of 1600 x 1000: the picture at twice its size and the window manager's frame
// around it fit, so the window opens at 1280 x 960, whole inside the work area.
class smalldesktoptest : public windowtest {
   protected:
    static void SetUpTestSuite() { desktopfailure = startdesktop("1600x1000"); }
};

TEST_F(smalldesktoptest, thewindowopensatthelargestscalethatfits) {
    openwindow(640, 480);
    std::string geometry = shelloutput("xwininfo -id " + id + " | grep -E 'Width|Height'");
    EXPECT_NE(geometry.find("Width: 1280"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Height: 960"), std::string::npos) << geometry;
    SDL_Window* window = SDL_GetGrabbedWindow();
    int top = 0, left = 0, bottom = 0, right = 0, x = 0, y = 0;
    ASSERT_EQ(SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right), 0);
    SDL_GetWindowPosition(window, &x, &y);
    EXPECT_GT(top, 0) << "no frame told";
    EXPECT_GE(y - top, 0);
    EXPECT_LE(y + 960 + bottom, 1000);
    EXPECT_GE(x - left, 0);
    EXPECT_LE(x + 1280 + right, 1600);
}
