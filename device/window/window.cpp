// The window backend, on SDL2. Supplies: a desktop window that shows every adapter's screen
// in the display shape of its row in the adapters table, scaled in software into the
// window's own surface, so that every window pixel is a copy of one screen pixel and the
// picture is the same on every machine, with or without a graphics card; keys by their position
// (function and cursor keys) and as typed (characters); F11 or Alt-Enter for full screen, Print
// Screen for a screenshot; the mouse, its wheel and touches as the pointer's keys. Lacks: nothing
// of the screen. Needs: SDL2 and a real video driver (a display). The scaler, the key map, the
// pointer, the waker thread and the pictures folder each have a file of their own in this
// folder; the layout rules are the core's (device/contract/windowplace.h), which the Windows window
// shares. The title bar, outside the picture, says what the picture cannot: where a screenshot
// went, that a key closes the closing report.

#include "device/window/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "device/contract/backend.h"
#include "device/contract/language.h"
#include "device/contract/windowplace.h"
#include "device/png/png.h"
#include "device/screenshot/screenshot.h"
#include "device/system/signals.h"
#include "device/window/display.h"
#include "device/window/keymap.h"
#include "device/window/pointing.h"
#include "device/window/presenter.h"
#include "device/window/scaler.h"
#include "device/window/waker.h"
#include "device/window/waylandseat.h"
#include "windowicon.h"  // made by the build: the program's icon as RGBA pixels

// Everything the window backend keeps, in one place.
struct windowstate {
    SDL_Window* window = nullptr;
    windowpresenter presenter;  // how the drawn picture reaches the display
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
    windowpointer pointer;  // the mouse and touches, whose keys wait there until taken
    std::string caption;    // what the title says beside the program's name, until taken back
    std::string notice;     // said instead for a few seconds (a screenshot's file)
    Uint32 noticeend = 0;   // SDL ticks when the notice gives way to the caption
};

static windowstate win;

// The frame on show, as the scaler takes it.
static screenimage shownscreen() {
    return {win.shownpixels.data(), win.screenwidth, win.screenheight};
}

// Draws the screen areas given (all of it while wholewindow) and sends them to the display.
static void showscreenareas(std::vector<screenarea> areas) {
    if (!win.framepresented || areas.empty()) {
        return;
    }
    SDL_Surface* surface = presentersurface(&win.presenter);
    if (surface == nullptr) {
        return;
    }
    if (surface != win.drawnsurface || surface->w != win.drawnwidth ||
        surface->h != win.drawnheight) {
        win.wholewindow = true;
        win.drawnsurface = surface;
        win.drawnwidth = surface->w;
        win.drawnheight = surface->h;
    }
    pictureplace place =
        windowpictureplace(surface->w, surface->h, win.screenwidth, win.screenheight);
    if (win.wholewindow) {
        areas.assign(1, {0, 0, win.screenwidth, win.screenheight});
    }
    SDL_LockSurface(surface);
    if (win.wholewindow) {
        drawborders(surface, place);
    }
    for (const screenarea& area : areas) {
        drawpicture(surface, shownscreen(), place, area);
    }
    SDL_UnlockSurface(surface);
    std::vector<SDL_Rect> rects;
    if (!win.wholewindow) {
        for (const screenarea& area : areas) {
            rects.push_back(windowrect(shownscreen(), area, place));
        }
    }
    win.wholewindow = false;
    presentrects(&win.presenter, rects);
}

static void showwholewindow() {
    win.wholewindow = true;
    showscreenareas({{0, 0, win.screenwidth, win.screenheight}});
}

// Only what differs from the frame on show is drawn and sent to the display.
static void showframe(const uint8_t* pixels) {
    std::vector<screenarea> areas = {{0, 0, win.screenwidth, win.screenheight}};
    if (win.framepresented && !win.wholewindow) {
        areas = changedareas(shownscreen(), pixels);
    }
    std::memcpy(win.shownpixels.data(), pixels, win.shownpixels.size());
    win.framepresented = true;
    showscreenareas(areas);
}

// The title bar: the program's name, and after it the notice while it lasts, else the caption.

static void showtitle() {
    const std::string& said = !win.notice.empty() ? win.notice : win.caption;
    std::string title = program_invocation_short_name;
    SDL_SetWindowTitle(win.window, said.empty() ? title.c_str() : (title + " - " + said).c_str());
}

static void shownotice(const std::string& text) {
    win.notice = text;
    win.noticeend = SDL_GetTicks() + screenshotnoticems;
    showtitle();
}

static void endnoticewhendue() {
    if (!win.notice.empty() && SDL_TICKS_PASSED(SDL_GetTicks(), win.noticeend)) {
        win.notice.clear();
        showtitle();
    }
}

// Print Screen: the picture on show saved by the screenshot rule (device/screenshot/screenshot.h),
// whose notice the title bar says for a few seconds.
static void printscreen() {
    if (win.framepresented) {
        shownotice(savescreenshot(program_invocation_short_name, win.shownpixels.data(),
                                  win.screenwidth, win.screenheight));
    }
}

static void togglefullscreen() {
    bool full = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    showwholewindow();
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
            printscreen();
        }
        return true;
    }
    return false;
}

// A key typed comes after the pointer's keys of what was done before it.
static void movepointerkeys() {
    for (int key = takepointerkey(&win.pointer.translator); key != nokey;
         key = takepointerkey(&win.pointer.translator)) {
        win.pendingkeys.push_back(key);
    }
}

static void keydown(const SDL_KeyboardEvent& event) {
    if (xkeyheldsincefocus()) {
        win.textsuppressed = true;  // nor the text it types
        return;
    }
    // Alt-x and Ctrl-x also come as the text "x"; only the combination counts. Right Alt
    // is left out: in many layouts it is AltGr, which types characters.
    win.textsuppressed = (event.keysym.mod & (KMOD_CTRL | KMOD_LALT)) != 0;
    if (windowcommand(event)) {
        return;
    }
    int code = keydowncode(event.keysym);
    if (code == keyquit) {
        win.quitting = true;
    } else if (code != nokey) {
        movepointerkeys();
        win.pendingkeys.push_back(code);
    }
}

static void textinput(const char* text) {
    if (win.textsuppressed) {
        return;
    }
    movepointerkeys();
    textkeys(text, &win.pendingkeys);
}

static void windowevent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            win.quitting = true;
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
    if (event.type == SDL_QUIT || (win.wakeeventtype != 0 && event.type == win.wakeeventtype)) {
        win.quitting = true;
    } else if (windowpointerevent(&win.pointer, event)) {
        return;
    } else if (event.type == SDL_KEYDOWN) {
        keydown(event.key);
    } else if (event.type == SDL_KEYUP || event.type == SDL_SYSWMEVENT) {
        followxkeys(event);
    } else if (event.type == SDL_TEXTINPUT) {
        textinput(event.text.text);
    } else if (event.type == SDL_WINDOWEVENT) {
        windowevent(event.window);
    }
}

// The backend.

static bool realdisplay(const char* driver) {
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "offscreen") != 0;
}

// The window's first size: the largest whole scale whose picture and the window manager's
// frame around it fit in the work area (the desktop less its panels). The frame is known only
// once the window is shown; until then a title bar and borders of common size are assumed.
static const int assumedframewidth = 16;
static const int assumedframeheight = 40;

static SDL_Rect workarea(int16_t width, int16_t height) {
    SDL_Rect desktop = {0, 0, width, displayheight(width, width, height)};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) {
        SDL_GetDisplayBounds(0, &desktop);
    }
    return desktop;
}

static void startsize(int16_t width, int16_t height, int framewidth, int frameheight,
                      int* windowwidth, int* windowheight) {
    int pictureheight = displayheight(width, width, height);
    SDL_Rect desktop = workarea(width, height);
    int factor = startscale(desktop.w - framewidth, desktop.h - frameheight, width, height);
    pictureplace place = placepicture(factor * width, factor * pictureheight, width, height);
    *windowwidth = place.width;
    *windowheight = place.height;
}

// How long the window manager may take to put its frame around the new window.
static const Uint32 framewaitmilliseconds = 300;

// The window sized again for the frame it got, where that frame is not the one assumed, and
// placed with its frame in the middle of the work area.
static void fitwindowtoitsframe(int16_t width, int16_t height) {
    if (!xwindowmanagerruns(win.window)) {
        return;  // nobody to frame the window: the size assumed stays
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    Uint32 start = SDL_GetTicks();
    while (SDL_GetWindowBordersSize(win.window, &top, &left, &bottom, &right) == 0 &&
           top + left + bottom + right == 0 &&
           !SDL_TICKS_PASSED(SDL_GetTicks(), start + framewaitmilliseconds)) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    if (top + left + bottom + right == 0) {
        return;  // no frame told in time: the size assumed stays
    }
    int windowwidth = 0, windowheight = 0, shownwidth = 0, shownheight = 0;
    startsize(width, height, left + right, top + bottom, &windowwidth, &windowheight);
    SDL_GetWindowSize(win.window, &shownwidth, &shownheight);
    if (windowwidth != shownwidth || windowheight != shownheight) {
        SDL_SetWindowSize(win.window, windowwidth, windowheight);
    }
    SDL_Rect desktop = workarea(width, height);
    int x = desktop.x + (desktop.w - windowwidth - left - right) / 2 + left;
    int y = desktop.y + (desktop.h - windowheight - top - bottom) / 2 + top;
    SDL_SetWindowPosition(win.window, x > left ? x : left, y > top ? y : top);
}

// The program's icon, for the title bar and the task bar.
static void seticon() {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(windowiconpixels), windowiconsize, windowiconsize, 32,
        windowiconsize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
        SDL_SetWindowIcon(win.window, icon);
        SDL_FreeSurface(icon);
    }
}

// Why the last opening failed, for the device core's message.
static std::string openfailure;

static const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != 0 ? value : nullptr;
}

static std::string nodisplayreason() {
    const char* x = environment("DISPLAY");
    const char* wayland = environment("WAYLAND_DISPLAY");
    if (x == nullptr && wayland == nullptr) {
        return "no display: DISPLAY and WAYLAND_DISPLAY are unset";
    }
    return std::string("the display ") + (x != nullptr ? x : wayland) + " cannot be reached";
}

// How long an X display may take to answer the connection set-up before it counts as none.
static const int displaywaitmilliseconds = 2000;

// A display that accepts connections but never answers is given up after a bounded wait,
// said at once, since the wait is felt. The connection that asked is kept open until SDL
// has its own: an X server whose last client leaves starts afresh, and refuses connections
// meanwhile.
static bool displayanswersintime(int* connection) {
    const char* name = environment("DISPLAY");
    switch (checkxdisplay(name, displaywaitmilliseconds, connection)) {
        case displaysilent:
            openfailure = std::string("the display ") + name + " does not answer";
            std::fprintf(stderr, "%s: %s within %d s; no window\n", program_invocation_short_name,
                         openfailure.c_str(), displaywaitmilliseconds / 1000);
            return false;
        case displayquit:
            openfailure = "the program was asked to end while the display was tried";
            return false;
        default:
            return true;
    }
}

// SDL, and the X and Wayland libraries under it, say on standard error why a display cannot
// be opened ("XDG_RUNTIME_DIR is invalid or not set"); the device core says it once, in the
// program's own words, so their words are kept off the user's terminal while SDL starts.
static int startvideoquietly() {
    std::fflush(stderr);
    int saved = dup(2);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) {
        dup2(null, 2);
    }
    filterxerrors();
    int result = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (saved >= 0 && null >= 0) {
        dup2(saved, 2);
    }
    for (int fd : {saved, null}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return result;
}

// Whether SDL will take the Wayland display: asked for by name, or the only one named (SDL
// tries X11 first).
static bool waylandchosen() {
    const char* driver = environment("SDL_VIDEODRIVER");
    if (driver != nullptr) {
        return std::strcmp(driver, "wayland") == 0;
    }
    return environment("DISPLAY") == nullptr && environment("WAYLAND_DISPLAY") != nullptr;
}

// A compositor that cannot give a keyboard is refused before SDL starts on it: SDL dies
// there, in its video start, when the compositor has no seat.
static bool waylandgivesakeyboard() {
    if (!waylandchosen()) {
        return true;
    }
    openfailure = waylandkeyboardmissing();
    return openfailure.empty();
}

static bool startvideo() {
    // The device core handles SIGINT and SIGTERM itself (the wake descriptor).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
    // On X11 the window's own pixel buffer, sent to the display as it is (shared memory):
    // SDL's default of a GPU texture behind it costs milliseconds per frame where the GPU is
    // emulated in software. Where a window has no buffer of its own (Wayland), the
    // presenter makes its own renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!waylandgivesakeyboard()) {
        return false;
    }
    int connection = -1;
    bool answers = displayanswersintime(&connection);
    int started = answers ? startvideoquietly() : -1;
    if (connection >= 0) {
        ::close(connection);
    }
    if (!answers) {
        return false;
    }
    if (started != 0) {
        openfailure = nodisplayreason();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!realdisplay(driver)) {
        openfailure = nodisplayreason();  // SDL's stand-ins for a display show nothing
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

static int windowopen(int16_t width, int16_t height) {
    openfailure.clear();
    if (!startvideo()) {
        return 0;
    }
    int windowwidth = 0;
    int windowheight = 0;
    startsize(width, height, assumedframewidth, assumedframeheight, &windowwidth, &windowheight);
    win.window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, windowwidth, windowheight,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (win.window == nullptr) {
        openfailure = std::string("the window cannot be made (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    seticon();
    fitwindowtoitsframe(width, height);
    if (!startpresenter(&win.presenter, win.window, &openfailure)) {
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    // Smaller than the screen's own size, the text would lose rows of its pixels.
    SDL_SetWindowMinimumSize(win.window, width, displayheight(width, width, height));
    // Desktops keep Alt-Fn and Ctrl-Fn for themselves unless the window holds the keyboard;
    // SDL holds it only while the window has the focus.
    SDL_SetWindowKeyboardGrab(win.window, SDL_TRUE);
    SDL_StartTextInput();
    win.screenwidth = width;
    win.screenheight = height;
    win.shownpixels.assign(static_cast<size_t>(width) * height, 0);
    win.framepresented = false;
    win.wholewindow = true;
    win.drawnsurface = nullptr;
    win.pendingkeys.clear();
    win.quitting = false;
    win.textsuppressed = false;
    win.caption.clear();
    win.notice.clear();
    win.wakeeventtype = startwaker();
    watchxconnection(win.window);
    followxkeysheldatfocus();
    startwindowpointer(&win.pointer, win.window, width, height);
    return 1;
}

static void windowpresent(const uint8_t* pixels) {
    if (xconnectionlost()) {
        return;
    }
    showframe(pixels);
}

static const int lostdisplaycheckms = 100;

static int windowreadkey() {
    for (;;) {
        if (win.quitting || devicequitrequested() || xconnectionlost()) {
            return keyquit;
        }
        endnoticewhendue();
        if (!win.pendingkeys.empty()) {
            int code = win.pendingkeys.front();
            win.pendingkeys.pop_front();
            return code;
        }
        // Every event that has come is taken before the pointer's keys, so that they are
        // those of its whole travel so far; but a press waits until the keys before it are
        // drawn, since it takes the marker under it in the frame on show.
        SDL_Event event;
        SDL_PumpEvents();
        bool keyswaiting = win.pointer.translator.count > 0;
        if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            !(keyswaiting && windowpointerpress(event))) {
            SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
            handleevent(event);
            continue;
        }
        int pointerkey = takepointerkey(&win.pointer.translator);
        if (pointerkey != nokey) {
            return pointerkey;
        }
        // A lost display shows only in the flag above, so the wait looks up now and then.
        if (!waitforxdisplay(lostdisplaycheckms, devicewakefd()) &&
            SDL_WaitEventTimeout(&event, lostdisplaycheckms)) {
            handleevent(event);
        }
    }
}

static void windowclose() {
    stopwaker();
    if (!xconnectionlost()) {
        stopwindowpointer(&win.pointer);
    }
    win.shownpixels.clear();
    win.framepresented = false;
    win.pendingkeys.clear();
    if (xconnectionlost()) {
        // SDL would wait for ever for the replies of a server that is gone: the window is
        // left to the end of the process.
        win.window = nullptr;
        win.presenter = windowpresenter();
        return;
    }
    SDL_StopTextInput();
    stoppresenter(&win.presenter);
    if (win.window != nullptr) {
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

// What the device core has the title say beside the program's name (null: nothing).
static void windowcaption(const char* text) {
    win.caption = text != nullptr ? titletext(text, "") : "";
    win.notice.clear();  // what the program says now comes before an older notice
    if (win.window != nullptr) {
        showtitle();
    }
}

// Why the last opening failed; null when it did not.
static const char* windowrefusal() {
    return openfailure.empty() ? nullptr : openfailure.c_str();
}

static void windowtargets(const pointermarkers& markers) {
    if (win.window != nullptr && !xconnectionlost()) {
        windowpointertargets(&win.pointer, markers);
    }
}

static void windowconfigure(const devicesettings& settings) {
    keepnearestneighbour(settings.scaling == scalingnearest);
}

const backend* bezierviewwindowbackend() {
    return &windowbackend;
}

uint32_t bezierviewwindowinterface() {
    return backendinterface;
}

const backend windowbackend = {
    .name = "window",
    .description = "opens a window when there is a display",
    .open = windowopen,
    .present = windowpresent,
    .close = windowclose,
    .readkey = windowreadkey,
    .automatic = true,
    .refusal = windowrefusal,
    .configure = windowconfigure,
    .drawsconsole = true,
    .pointertargets = windowtargets,
    .caption = windowcaption,
};
