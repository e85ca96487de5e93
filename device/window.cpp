#include "device/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "device/backend.h"
#include "device/cp437.h"
#include "device/palette.h"
#include "device/png.h"

// The desktop window on SDL2. The screen is scaled in software into the window's own
// surface, so that every window pixel is a copy of one screen pixel and the picture is the
// same on every machine, with or without a graphics card.

namespace {

const int nokey = -2;  // an event that gives the program nothing

SDL_Window* window = nullptr;
int16_t screenwidth = 0;
int16_t screenheight = 0;
std::vector<uint8_t> shownpixels;  // the last frame presented, drawn again on expose/resize
bool framepresented = false;
bool wholewindow = true;  // the window's surface is new, resized or damaged: draw it all
SDL_Surface* drawnsurface = nullptr;
int drawnwidth = 0;
int drawnheight = 0;
std::deque<int> pendingkeys;  // text input gives several characters at once
bool quitting = false;        // window closed or quit asked: every key is keyquit from now
bool textsuppressed = false;  // the key just pressed was a Ctrl or Alt combination
Uint32 wakeeventtype = 0;
std::thread waker;
int stopwaker[2] = {-1, -1};

}  // namespace

// Layout.

static int fourthirdsheight(int width) {
    return width * 3 / 4;
}

static int verticalrows(int picturewidth, int16_t height, int limit) {
    int ideal = fourthirdsheight(picturewidth);
    int factor = (ideal + height / 2) / height;
    int rows = factor * height;
    if (factor >= 1 && rows <= limit && std::abs(rows - ideal) * 20 <= ideal) {
        return rows;
    }
    return ideal;
}

pictureplace placepicture(int windowwidth, int windowheight, int16_t width, int16_t height) {
    int widthscale = windowwidth / width;
    int heightscale = windowheight / fourthirdsheight(width);
    int factor = widthscale < heightscale ? widthscale : heightscale;
    pictureplace place;
    if (factor >= 1) {
        place.width = factor * width;
        place.height = verticalrows(place.width, height, windowheight);
    } else {
        place.width = windowwidth;
        if (fourthirdsheight(windowwidth) > windowheight) {
            place.width = windowheight * 4 / 3;
        }
        if (place.width < 1) {
            place.width = 1;
        }
        place.height = fourthirdsheight(place.width) < 1 ? 1 : fourthirdsheight(place.width);
    }
    place.x = (windowwidth - place.width) / 2;
    place.y = (windowheight - place.height) / 2;
    return place;
}

int startscale(int desktopwidth, int desktopheight, int16_t width) {
    int widthscale = desktopwidth / width;
    int heightscale = desktopheight / fourthirdsheight(width);
    int factor = widthscale < heightscale ? widthscale : heightscale;
    return factor < 1 ? 1 : factor;
}

int cp437code(uint32_t codepoint) {
    if (codepoint >= 32 && codepoint < 127) {
        return static_cast<int>(codepoint);
    }
    for (int code = 128; code < 256; ++code) {
        if (cp437unicode(static_cast<uint8_t>(code)) == codepoint) {
            return code;
        }
    }
    return -1;
}

// Drawing.

static uint32_t* surfacerow(SDL_Surface* target, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                       static_cast<size_t>(y) * target->pitch);
}

static void fillrow(uint32_t* row, int count, uint32_t colour) {
    for (int i = 0; i < count; ++i) {
        row[i] = colour;
    }
}

// A rectangle of the screen: columns left to right - 1, rows top to bottom - 1.
struct screenarea {
    int left, top, right, bottom;
};

static inline void repeatpixelsby(int factor, const uint8_t* screenrow, const uint32_t* colours,
                                  uint32_t* out, int left, int right) {
    out += left * factor;
    for (int x = left; x < right; ++x) {
        uint32_t colour = colours[screenrow[x] & 15];
        for (int k = 0; k < factor; ++k) {
            out[k] = colour;
        }
        out += factor;
    }
}

// The usual scales as constants, so that the inlined copy loop is unrolled for each.
template <int factor>
static void repeatpixels(const uint8_t* screenrow, const uint32_t* colours, uint32_t* out, int left,
                         int right) {
    repeatpixelsby(factor, screenrow, colours, out, left, right);
}

// The columns left to right - 1 of one screen row, into a window row of the picture's
// width: a whole number of window pixels per screen pixel where the scale is whole (the
// usual scales unrolled), else the nearest screen pixel for each window pixel, whole rows.
static void scalerow(const uint8_t* screenrow, const uint32_t* colours, uint32_t* out, int width,
                     int left, int right) {
    int factor = width % screenwidth == 0 ? width / screenwidth : 0;
    switch (factor) {
        case 1:
            return repeatpixels<1>(screenrow, colours, out, left, right);
        case 2:
            return repeatpixels<2>(screenrow, colours, out, left, right);
        case 3:
            return repeatpixels<3>(screenrow, colours, out, left, right);
        case 4:
            return repeatpixels<4>(screenrow, colours, out, left, right);
        default:
            break;
    }
    if (factor > 4) {
        return repeatpixelsby(factor, screenrow, colours, out, left, right);
    }
    for (int x = 0; x < width; ++x) {
        out[x] = colours[screenrow[static_cast<int64_t>(x) * screenwidth / width] & 15];
    }
}

// The first window row (or column) that shows the screen row (or column) given, or a later
// one, in a picture of the size given.
static int windowlineof(int screenline, int picturesize, int screensize) {
    return static_cast<int>((static_cast<int64_t>(screenline) * picturesize + screensize - 1) /
                            screensize);
}

// The window pixels that show a screen area: with a fractional horizontal scale, whole rows.
static SDL_Rect windowrect(const screenarea& area, const pictureplace& place) {
    int top = windowlineof(area.top, place.height, screenheight);
    int bottom = windowlineof(area.bottom, place.height, screenheight);
    int left = 0;
    int right = place.width;
    if (place.width % screenwidth == 0) {
        left = windowlineof(area.left, place.width, screenwidth);
        right = windowlineof(area.right, place.width, screenwidth);
    }
    return SDL_Rect{place.x + left, place.y + top, right - left, bottom - top};
}

// Draws a screen area into a 32-bit surface. Each screen row is scaled once; the window
// rows that show the same screen row copy it.
static void drawpicture(SDL_Surface* target, const pictureplace& place, const screenarea& area) {
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i] =
            SDL_MapRGB(target->format, vgapalette[i][0], vgapalette[i][1], vgapalette[i][2]);
    }
    SDL_Rect rect = windowrect(area, place);
    int previoussource = -1;
    uint32_t* previousrow = nullptr;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        uint32_t* row = surfacerow(target, y) + place.x;
        int source =
            static_cast<int>(static_cast<int64_t>(y - place.y) * screenheight / place.height);
        if (source == previoussource) {
            std::memcpy(row + (rect.x - place.x), previousrow + (rect.x - place.x),
                        static_cast<size_t>(rect.w) * 4);
            continue;
        }
        scalerow(shownpixels.data() + static_cast<size_t>(source) * screenwidth, colours, row,
                 place.width, area.left, area.right);
        previoussource = source;
        previousrow = row;
    }
}

static void drawborders(SDL_Surface* target, const pictureplace& place) {
    uint32_t black = SDL_MapRGB(target->format, 0, 0, 0);
    for (int y = 0; y < target->h; ++y) {
        uint32_t* row = surfacerow(target, y);
        if (y < place.y || y >= place.y + place.height) {
            fillrow(row, target->w, black);
        } else {
            fillrow(row, place.x, black);
            fillrow(row + place.x + place.width, target->w - place.x - place.width, black);
        }
    }
}

// Draws the screen areas given (all of it while wholewindow) and sends them to the display.
static void showscreenareas(std::vector<screenarea> areas) {
    if (!framepresented || areas.empty()) {
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return;
    }
    if (surface != drawnsurface || surface->w != drawnwidth || surface->h != drawnheight) {
        wholewindow = true;
        drawnsurface = surface;
        drawnwidth = surface->w;
        drawnheight = surface->h;
    }
    pictureplace place = placepicture(surface->w, surface->h, screenwidth, screenheight);
    screenarea whole = {0, 0, screenwidth, screenheight};
    if (surface->format->BytesPerPixel != 4) {
        SDL_Surface* staging =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
        if (staging == nullptr) {
            return;
        }
        drawborders(staging, place);
        drawpicture(staging, place, whole);
        SDL_BlitSurface(staging, nullptr, surface, nullptr);
        SDL_FreeSurface(staging);
        SDL_UpdateWindowSurface(window);
        return;
    }
    if (wholewindow) {
        areas.assign(1, whole);
    }
    SDL_LockSurface(surface);
    if (wholewindow) {
        drawborders(surface, place);
    }
    for (const screenarea& area : areas) {
        drawpicture(surface, place, area);
    }
    SDL_UnlockSurface(surface);
    if (wholewindow) {
        SDL_UpdateWindowSurface(window);
        wholewindow = false;
        return;
    }
    std::vector<SDL_Rect> rects;
    for (const screenarea& area : areas) {
        rects.push_back(windowrect(area, place));
    }
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

static void showwholewindow() {
    wholewindow = true;
    showscreenareas({{0, 0, screenwidth, screenheight}});
}

// The smallest rectangle within rows top to bottom - 1 that holds every pixel in which two
// frames differ (empty when none).
static screenarea changedarea(const uint8_t* before, const uint8_t* after, int top, int bottom) {
    size_t width = static_cast<size_t>(screenwidth);
    screenarea area = {screenwidth, bottom, 0, top};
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
        int right = screenwidth;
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

static std::vector<screenarea> changedareas(const uint8_t* before, const uint8_t* after) {
    std::vector<screenarea> areas;
    for (int top = 0; top < screenheight; top += stripheight) {
        int bottom = std::min(top + stripheight, static_cast<int>(screenheight));
        screenarea area = changedarea(before, after, top, bottom);
        if (area.top < area.bottom) {
            areas.push_back(area);
        }
    }
    return areas;
}

// Only what differs from the frame on show is drawn and sent to the display.
static void showframe(const uint8_t* pixels) {
    std::vector<screenarea> areas = {{0, 0, screenwidth, screenheight}};
    if (framepresented && !wholewindow) {
        areas = changedareas(shownpixels.data(), pixels);
    }
    std::memcpy(shownpixels.data(), pixels, shownpixels.size());
    framepresented = true;
    showscreenareas(areas);
}

// Screenshots: the next free numbered name in the current folder, reserved before writing
// so that no file is ever overwritten.

static std::string reservescreenshotname() {
    for (int number = 1; number <= 9999; ++number) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%04d.png", program_invocation_short_name, number);
        int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) {
            std::fprintf(stderr, "%s: cannot save the screen as %s: %s\n",
                         program_invocation_short_name, name, std::strerror(errno));
            return "";
        }
    }
    std::fprintf(stderr, "%s: cannot save the screen: every numbered name is taken\n",
                 program_invocation_short_name);
    return "";
}

static void savescreenshot() {
    if (!framepresented) {
        return;
    }
    std::string name = reservescreenshotname();
    if (name.empty()) {
        return;
    }
    std::string error;
    if (writescreenpng(name.c_str(), shownpixels.data(), screenwidth, screenheight, &error)) {
        std::fprintf(stderr, "%s: screen saved as %s\n", program_invocation_short_name,
                     name.c_str());
    } else {
        std::remove(name.c_str());
        std::fprintf(stderr, "%s: cannot save the screen as %s: %s\n",
                     program_invocation_short_name, name.c_str(), error.c_str());
    }
}

static void togglefullscreen() {
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    showwholewindow();
}

// Keys. Function keys and the cursor block are read by their position (scancode), the same
// in every layout; characters come from text input, as the user's layout types them.

static int functionkey(int index, Uint16 mod) {
    if (mod & KMOD_ALT) {
        return keyextended + 104 + index;
    }
    if (mod & KMOD_CTRL) {
        return keyextended + 94 + index;
    }
    if (mod & KMOD_SHIFT) {
        return keyextended + 84 + index;
    }
    return keyextended + 59 + index;
}

struct cursorkey {
    SDL_Scancode scancode;
    SDL_Scancode keypad;  // the same key on the keypad, with Num Lock off
    int code;
    int ctrlcode;  // 0: the PC keyboard gives nothing for it with Ctrl
};

const cursorkey cursorkeys[] = {
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 72, 0},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 80, 0},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, 75, 115},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 77, 116},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, 73, 132},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, 81, 118},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, 71, 119},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, 79, 117},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, 82, 0},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, 83, 0},
};

static int cursorcode(SDL_Scancode scancode, Uint16 mod) {
    for (const cursorkey& key : cursorkeys) {
        bool keypad = key.keypad == scancode && !(mod & KMOD_NUM);
        if (key.scancode != scancode && !keypad) {
            continue;
        }
        if (mod & KMOD_ALT) {
            return nokey;
        }
        if (mod & KMOD_CTRL) {
            return key.ctrlcode ? keyextended + key.ctrlcode : nokey;
        }
        return keyextended + key.code;
    }
    return nokey;
}

// Ctrl with a letter gives the control character, as on the PC; Ctrl-C and Ctrl-Break end
// the program as Esc does, since the user means to stop it.
static int controlcode(SDL_Keycode sym, SDL_Scancode scancode) {
    if (scancode == SDL_SCANCODE_PAUSE || sym == SDLK_c) {
        return keyquit;
    }
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return static_cast<int>(sym - SDLK_a) + 1;
    }
    return nokey;
}

static int keydowncode(const SDL_Keysym& key) {
    Uint16 mod = key.mod;
    SDL_Scancode scancode = key.scancode;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
        return functionkey(scancode - SDL_SCANCODE_F1, mod);
    }
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE:
            return 27;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return (mod & KMOD_CTRL) ? 10 : 13;
        case SDL_SCANCODE_BACKSPACE:
            return (mod & KMOD_CTRL) ? 127 : 8;
        case SDL_SCANCODE_TAB:
            return (mod & KMOD_SHIFT) ? keyextended + 15 : 9;
        default:
            break;
    }
    int code = cursorcode(scancode, mod);
    if (code != nokey) {
        return code;
    }
    if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT)) {
        return controlcode(key.sym, scancode);
    }
    return nokey;
}

static bool windowcommand(const SDL_KeyboardEvent& event) {
    SDL_Scancode scancode = event.keysym.scancode;
    bool fullscreenkey = scancode == SDL_SCANCODE_F11 ||
                         ((event.keysym.mod & KMOD_ALT) &&
                          (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER));
    if (fullscreenkey) {
        if (!event.repeat) {
            togglefullscreen();
        }
        return true;
    }
    if (scancode == SDL_SCANCODE_PRINTSCREEN) {
        if (!event.repeat) {
            savescreenshot();
        }
        return true;
    }
    return false;
}

static void keydown(const SDL_KeyboardEvent& event) {
    // Alt-x and Ctrl-x also come as the text "x"; only the combination counts. Right Alt
    // is left out: in many layouts it is AltGr, which types characters.
    textsuppressed = (event.keysym.mod & (KMOD_CTRL | KMOD_LALT)) != 0;
    if (windowcommand(event)) {
        return;
    }
    int code = keydowncode(event.keysym);
    if (code == keyquit) {
        quitting = true;
    } else if (code != nokey) {
        pendingkeys.push_back(code);
    }
}

static uint32_t nextcodepoint(const unsigned char*& text) {
    uint32_t first = *text++;
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    uint32_t codepoint = extra == 0 ? first : first & (0x3F >> extra);
    for (int i = 0; i < extra && (*text & 0xC0) == 0x80; ++i) {
        codepoint = (codepoint << 6) | (*text++ & 0x3F);
    }
    return codepoint;
}

static void textinput(const char* text) {
    if (textsuppressed) {
        return;
    }
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    while (*at != 0) {
        int code = cp437code(nextcodepoint(at));
        if (code >= 0) {
            pendingkeys.push_back(code);
        }
    }
}

static void windowevent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            quitting = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            showwholewindow();
            break;
        default:
            break;
    }
}

static void handleevent(const SDL_Event& event) {
    if (event.type == SDL_QUIT || (wakeeventtype != 0 && event.type == wakeeventtype)) {
        quitting = true;
    } else if (event.type == SDL_KEYDOWN) {
        keydown(event.key);
    } else if (event.type == SDL_TEXTINPUT) {
        textinput(event.text.text);
    } else if (event.type == SDL_WINDOWEVENT) {
        windowevent(event.window);
    }
}

// A quit request (SIGINT, SIGTERM, SIGHUP) makes the device's wake descriptor readable; this
// thread turns that into an event, so that the wait for a key is one blocking wait.

static void watchwake(int wakefd, int stopfd, Uint32 eventtype) {
    pollfd fds[2] = {{wakefd, POLLIN, 0}, {stopfd, POLLIN, 0}};
    for (;;) {
        int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            SDL_Event event;
            SDL_zero(event);
            event.type = eventtype;
            SDL_PushEvent(&event);
        }
        return;
    }
}

static void startwaker() {
    wakeeventtype = SDL_RegisterEvents(1);
    int wakefd = devicewakefd();
    if (wakefd < 0 || wakeeventtype == static_cast<Uint32>(-1) || pipe(stopwaker) != 0) {
        return;
    }
    waker = std::thread(watchwake, wakefd, stopwaker[0], wakeeventtype);
}

static void stopwaking() {
    if (waker.joinable()) {
        char byte = 0;
        ssize_t written = write(stopwaker[1], &byte, 1);
        (void)written;
        waker.join();
    }
    for (int& fd : stopwaker) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

// The backend.

static bool realdisplay(const char* driver) {
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "offscreen") != 0;
}

static void startsize(int16_t width, int16_t height, int* windowwidth, int* windowheight) {
    SDL_Rect desktop = {0, 0, width, fourthirdsheight(width)};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) {
        SDL_GetDisplayBounds(0, &desktop);
    }
    // Leave room for the window's frame and title bar.
    int factor = startscale(desktop.w - 16, desktop.h - 64, width);
    pictureplace place =
        placepicture(factor * width, factor * fourthirdsheight(width), width, height);
    *windowwidth = place.width;
    *windowheight = place.height;
}

static int windowopen(int16_t width, int16_t height) {
    // The device core handles SIGINT and SIGTERM itself (the wake descriptor).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
    // The window's own pixel buffer, sent to the display as it is (shared memory on X11):
    // SDL's default of a GPU texture behind it costs milliseconds per frame where the GPU is
    // emulated in software, and scales nothing here.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return 0;
    }
    if (!realdisplay(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    int windowwidth = 0;
    int windowheight = 0;
    startsize(width, height, &windowwidth, &windowheight);
    window =
        SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED,
                         SDL_WINDOWPOS_CENTERED, windowwidth, windowheight, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    SDL_SetWindowMinimumSize(window, width / 4, fourthirdsheight(width) / 4);
    // Desktops keep Alt-Fn and Ctrl-Fn for themselves unless the window holds the keyboard;
    // SDL holds it only while the window has the focus.
    SDL_SetWindowKeyboardGrab(window, SDL_TRUE);
    SDL_StartTextInput();
    screenwidth = width;
    screenheight = height;
    shownpixels.assign(static_cast<size_t>(width) * height, 0);
    framepresented = false;
    wholewindow = true;
    drawnsurface = nullptr;
    pendingkeys.clear();
    quitting = false;
    textsuppressed = false;
    startwaker();
    return 1;
}

static void windowpresent(const uint8_t* pixels) {
    showframe(pixels);
}

static int windowreadkey() {
    for (;;) {
        if (quitting || devicequitrequested()) {
            return keyquit;
        }
        if (!pendingkeys.empty()) {
            int code = pendingkeys.front();
            pendingkeys.pop_front();
            return code;
        }
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            return keyquit;
        }
        handleevent(event);
    }
}

static void windowclose() {
    stopwaking();
    SDL_StopTextInput();
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    shownpixels.clear();
    framepresented = false;
    pendingkeys.clear();
}

const backend windowbackend = {"window", windowopen, windowpresent, windowreadkey, windowclose};
