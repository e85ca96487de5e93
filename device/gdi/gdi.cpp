// The window backend of Windows, on GDI. Supplies: a desktop window that shows every
// adapter's screen in the display shape of its row in the adapters table where the SDL window
// would for the same client (device/contract/windowplace.h): at the largest whole scale
// that fills most of the client, every window pixel a copy of one screen pixel, else the
// largest picture that fits, drawn sharp by the layout room's sampler (device/layout/sharp.h)
// or, with --scaling nearest, each window pixel the screen pixel under it; the picture is
// kept at the client's size in a DIB, of which a new frame draws again only what it changes
// (device/layout/damage.h); keys by their scan codes (function
// and cursor keys, Alt-Fn as the system keys they are) and characters as the layout types
// them; F11 or Alt-Enter for full screen, Print Screen for a screenshot (where it went said
// in the title bar for a few seconds), closing the window ends the program as Esc does; the
// mouse, its wheel, touches and the pen as the pointer's keys (gdi/pointing.h), which wait in
// the same queue as the keyboard's. Lacks: the program's other messages in the title bar (no
// caption hook). Needs: a desktop (any Windows session; under wine an X
// display). One thread: the window's messages are handled while a key is awaited and
// whenever a frame is shown.

#include "device/gdi/gdi.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "device/contract/backend.h"
#include "device/contract/palette.h"
#include "device/contract/settings.h"
#include "device/contract/windowplace.h"
#include "device/gdi/keymap.h"
#include "device/gdi/pointermap.h"
#include "device/gdi/pointing.h"
#include "device/layout/damage.h"
#include "device/layout/sharp.h"
#include "device/png/png.h"
#include "device/screenshot/screenshot.h"
#include "device/system/signals.h"
#include "device/text/cp437.h"

struct gdistate {
    HWND window = nullptr;
    int16_t screenwidth = 0, screenheight = 0;
    std::vector<uint8_t> shownpixels;
    bool framepresented = false;
    bool nearest = false;  // --scaling nearest: no sharp picture between whole scales
    // The frame on show as the client shows it, 32-bit rows top to bottom of drawnplace's
    // size, drawn for that place (none drawn while its width is 0).
    std::vector<uint32_t> picture;
    pictureplace drawnplace = {};
    std::deque<int> pendingkeys;
    gdipointer pointer;  // the mouse and touches, whose keys wait there until taken
    bool quitting = false;
    bool textsuppressed = false;  // the key just pressed was a Ctrl or Alt combination
    bool fullscreen = false;
    WINDOWPLACEMENT placement = {};
    LONG_PTR style = 0;
    std::string program = "bezierview";
    std::string openfailure;
};

static gdistate gdi;

static const wchar_t classname[] = L"bezierviewwindow";

// The picture's colours as a 32-bit DIB takes them.
static uint32_t dibcolour(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

// Picture rows first to end - 1 drawn from the frame on show: sharp between whole scales
// (unless nearest-neighbour is asked for), else each window pixel the screen pixel under it
// by the rule the pointer's places are read back with (screenpixelof), so that at a whole
// scale every screen pixel is repeated unchanged.
static void drawrows(const pictureplace& place, int first, int end) {
    const uint8_t* pixels = gdi.shownpixels.data();
    int scale = sharpscale(place, displayshape(gdi.screenwidth, gdi.screenheight));
    if (scale > 0 && !gdi.nearest) {
        sharpsampler sampler =
            makesharpsampler(place.width, place.height, gdi.screenwidth, gdi.screenheight, scale);
        std::vector<rgbcolour> colours(size_t(place.width));
        for (int y = first; y < end; y++) {
            uint32_t* row = gdi.picture.data() + size_t(y) * place.width;
            sharprow(sampler, pixels, vgapalette, y, colours.data());
            for (int x = 0; x < place.width; x++) {
                const rgbcolour& colour = colours[size_t(x)];
                row[x] = dibcolour(colour.red, colour.green, colour.blue);
            }
        }
        return;
    }
    std::vector<int> columns(size_t(place.width));
    for (int x = 0; x < place.width; x++) {
        columns[size_t(x)] = screenpixelof(x, 0, place.width, gdi.screenwidth);
    }
    for (int y = first; y < end; y++) {
        const uint8_t* screenrow =
            pixels + size_t(screenpixelof(y, 0, place.height, gdi.screenheight)) * gdi.screenwidth;
        uint32_t* row = gdi.picture.data() + size_t(y) * place.width;
        for (int x = 0; x < place.width; x++) {
            const uint8_t* rgb = vgapalette[screenrow[columns[size_t(x)]] & 15];
            row[x] = dibcolour(rgb[0], rgb[1], rgb[2]);
        }
    }
}

static bool sameplace(const pictureplace& a, const pictureplace& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Where the client of the window shows the picture now.
static pictureplace clientplace() {
    RECT client = {0, 0, 0, 0};
    GetClientRect(gdi.window, &client);
    return windowpictureplace(client.right - client.left, client.bottom - client.top,
                              gdi.screenwidth, gdi.screenheight);
}

// The whole picture drawn for the place given, unless it is drawn for it already.
static void drawpicturefor(const pictureplace& place) {
    if (sameplace(place, gdi.drawnplace)) {
        return;
    }
    gdi.picture.assign(size_t(place.width) * place.height, 0);
    gdi.drawnplace = place;
    drawrows(place, 0, place.height);
}

static void paint(HDC dc) {
    RECT client;
    GetClientRect(gdi.window, &client);
    int width = client.right - client.left, height = client.bottom - client.top;
    if (!gdi.framepresented || width <= 0 || height <= 0) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    pictureplace place = windowpictureplace(width, height, gdi.screenwidth, gdi.screenheight);
    drawpicturefor(place);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT borders[] = {{0, 0, width, place.y},
                      {0, place.y + place.height, width, height},
                      {0, place.y, place.x, place.y + place.height},
                      {place.x + place.width, place.y, width, place.y + place.height}};
    for (const RECT& border : borders) {
        if (border.right > border.left && border.bottom > border.top) {
            FillRect(dc, &border, black);
        }
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = place.width;
    info.bmiHeader.biHeight = -place.height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The picture is at the client's size already: copied, pixel for pixel.
    StretchDIBits(dc, place.x, place.y, place.width, place.height, 0, 0, place.width, place.height,
                  gdi.picture.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// A new frame: what it changes drawn again into the picture (the rows a sharp picture blends
// with the changed ones too) and only that part of the client painted.
static void showframe(const uint8_t* pixels) {
    pictureplace place = clientplace();
    if (!gdi.framepresented || !sameplace(place, gdi.drawnplace)) {
        std::memcpy(gdi.shownpixels.data(), pixels, gdi.shownpixels.size());
        gdi.framepresented = true;
        gdi.drawnplace = {};
        InvalidateRect(gdi.window, nullptr, FALSE);
        return;
    }
    screenimage shown = {gdi.shownpixels.data(), gdi.screenwidth, gdi.screenheight};
    std::vector<screenarea> areas = changedareas(shown, pixels);
    std::memcpy(gdi.shownpixels.data(), pixels, gdi.shownpixels.size());
    for (const screenarea& area : areas) {
        pictureplace part = damagedpart(shown, area, place);
        drawrows(place, part.y - place.y, part.y - place.y + part.height);
        RECT rect = {part.x, part.y, part.x + part.width, part.y + part.height};
        InvalidateRect(gdi.window, &rect, FALSE);
    }
}

// Print Screen: the picture on show saved by the screenshot rule (device/screenshot/screenshot.h),
// whose notice the title bar says after the program's name until the timer gives the name back.
static const UINT_PTR noticetimer = 1;

static void settitle(const std::string& utf8) {
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring title(size_t(length > 0 ? length : 1), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, title.data(), length);
    }
    SetWindowTextW(gdi.window, title.c_str());
}

static void endnotice() {
    KillTimer(gdi.window, noticetimer);
    settitle(gdi.program);
}

static void printscreen() {
    if (!gdi.framepresented) {
        return;
    }
    std::string notice = savescreenshot(gdi.program.c_str(), gdi.shownpixels.data(),
                                        gdi.screenwidth, gdi.screenheight);
    settitle(gdi.program + " - " + notice);
    SetTimer(gdi.window, noticetimer, screenshotnoticems, nullptr);
}

// Full screen: the window without its frame over the whole monitor it is on, and back.
static void togglefullscreen() {
    if (!gdi.fullscreen) {
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        gdi.placement.length = sizeof gdi.placement;
        GetWindowPlacement(gdi.window, &gdi.placement);
        GetMonitorInfoW(MonitorFromWindow(gdi.window, MONITOR_DEFAULTTONEAREST), &monitor);
        gdi.style = GetWindowLongPtrW(gdi.window, GWL_STYLE);
        SetWindowLongPtrW(gdi.window, GWL_STYLE, gdi.style & ~LONG_PTR(WS_OVERLAPPEDWINDOW));
        const RECT& area = monitor.rcMonitor;
        SetWindowPos(gdi.window, HWND_TOP, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    } else {
        SetWindowLongPtrW(gdi.window, GWL_STYLE, gdi.style);
        SetWindowPlacement(gdi.window, &gdi.placement);
        SetWindowPos(gdi.window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    gdi.fullscreen = !gdi.fullscreen;
    InvalidateRect(gdi.window, nullptr, FALSE);
}

// A key typed comes after the pointer's keys of what was done before it.
static void movepointerkeys() {
    for (int key = takepointerkey(&gdi.pointer.translator); key != nokey;
         key = takepointerkey(&gdi.pointer.translator)) {
        gdi.pendingkeys.push_back(key);
    }
}

static uint8_t heldmodifiers() {
    uint8_t modifiers = 0;
    modifiers |= (GetKeyState(VK_SHIFT) & 0x8000) ? modshiftkey : 0;
    modifiers |= (GetKeyState(VK_CONTROL) & 0x8000) ? modctrlkey : 0;
    modifiers |= (GetKeyState(VK_MENU) & 0x8000) ? modaltkey : 0;
    modifiers |= (GetKeyState(VK_NUMLOCK) & 1) ? modnumlock : 0;
    return modifiers;
}

// A key message: the window's own commands, else the key's code by its scan code. Alt-x and
// Ctrl-x also come as the character x; only the combination counts. Right Alt (with Ctrl:
// AltGr) types characters.
static void keydown(WPARAM virtualkey, LPARAM flags) {
    unsigned scancode = (flags >> 16) & 0xFF;
    bool extended = (flags >> 24) & 1;
    bool repeat = (flags >> 30) & 1;
    uint8_t modifiers = heldmodifiers();
    bool leftalt = GetKeyState(VK_LMENU) & 0x8000;
    gdi.textsuppressed = (modifiers & modctrlkey) || leftalt;
    if (virtualkey == VK_F11 || (virtualkey == VK_RETURN && (modifiers & modaltkey))) {
        if (!repeat) {
            togglefullscreen();
        }
        return;
    }
    char letter = virtualkey >= 'A' && virtualkey <= 'Z' ? char(virtualkey) : 0;
    int code = scancodekey(scancode, extended, modifiers, letter);
    if (code == keyquit) {
        gdi.quitting = true;
    } else if (code != nokey) {
        movepointerkeys();
        gdi.pendingkeys.push_back(code);
        gdi.textsuppressed = true;  // its character (Enter, Tab, Esc) is the key already
    }
}

// A character typed, as its code-page-437 code; those that code page 437 lacks are left out.
static void character(WPARAM unit) {
    if (gdi.textsuppressed || unit < 0x20 || (unit >= 0xD800 && unit < 0xE000)) {
        return;
    }
    int code = cp437code(uint32_t(unit));
    if (code >= 0) {
        movepointerkeys();
        gdi.pendingkeys.push_back(code);
    }
}

static LRESULT CALLBACK windowprocedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            paint(dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT
        case WM_SIZE:
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_DPICHANGED: {
            // Moved to a monitor of another scale (or the scale changed): the size Windows
            // suggests for it, in whose client the picture is placed at a whole scale again.
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Alt-Fn, F10 and Alt-F4 are the viewer's keys, not the system menu's.
            keydown(wparam, lparam);
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (wparam == VK_SNAPSHOT) {
                printscreen();  // Windows sends Print Screen's release only
            }
            return 0;
        case WM_CHAR:
            character(wparam);
            return 0;
        case WM_SYSCHAR:
            return 0;  // no beep for Alt with a character
        case WM_CLOSE:
            gdi.quitting = true;
            return 0;
        case WM_TIMER:
            if (wparam == noticetimer) {
                endnotice();
            }
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lparam) == HTCLIENT && reinterpret_cast<HWND>(wparam) == window) {
                gdipointersetcursor(&gdi.pointer);
                return TRUE;
            }
            return DefWindowProcW(window, message, wparam, lparam);
        default:
            if (gdipointermessage(&gdi.pointer, message, wparam, lparam)) {
                return 0;
            }
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

// Every message that has come, so that the pointer's keys are those of its whole travel so
// far; but a press takes the marker under it in the frame on show, so it waits while keys
// before it wait to be drawn, and while a frame is shown whose markers are not yet known
// (holdpresses).
static void handlemessages(bool holdpresses) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        bool keyswaiting = gdi.pointer.translator.count > 0;
        if ((holdpresses || keyswaiting) && gdipointerpress(message.message)) {
            return;
        }
        if (!PeekMessageW(&message, nullptr, message.message, message.message, PM_REMOVE)) {
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The program's icon (its resource "bezierview") at the size the system asks for, so that
// neither the title bar nor the task switcher shows a scaled copy of another size.
static HICON programicon(int metric) {
    int side = GetSystemMetrics(metric);
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"bezierview", IMAGE_ICON, side,
                                         side, LR_DEFAULTCOLOR));
}

static bool registerclass() {
    static bool registered = false;
    if (registered) {
        return true;
    }
    WNDCLASSEXW windowclass = {};
    windowclass.cbSize = sizeof windowclass;
    windowclass.style = CS_HREDRAW | CS_VREDRAW;
    windowclass.lpfnWndProc = windowprocedure;
    windowclass.hInstance = GetModuleHandleW(nullptr);
    windowclass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowclass.hIcon = programicon(SM_CXICON);
    windowclass.hIconSm = programicon(SM_CXSMICON);
    windowclass.lpszClassName = classname;
    registered = RegisterClassExW(&windowclass) != 0;
    return registered;
}

// The window's frame for a client rectangle at the dots per inch the window opens at. The
// program is aware of each monitor's scale (its manifest: PerMonitorV2), so the work area and
// the frame are in physical pixels and the picture's scale counts the screen's own pixels;
// the ...ForDpi calls of Windows 10 are taken where the system has them.
static void framefor(RECT* rect, DWORD style) {
    using systemdpi = UINT(WINAPI*)();
    using adjustfordpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    HMODULE user = GetModuleHandleW(L"user32.dll");
    auto dpi = reinterpret_cast<systemdpi>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "GetDpiForSystem")));
    auto adjust = reinterpret_cast<adjustfordpi>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "AdjustWindowRectExForDpi")));
    if (dpi != nullptr && adjust != nullptr) {
        adjust(rect, style, FALSE, 0, dpi());
    } else {
        AdjustWindowRect(rect, style, FALSE);
    }
}

// The first size: the largest integer scale whose window fits the desktop's work area.
static RECT startrect(int16_t width, int16_t height, DWORD style) {
    RECT work = {0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame = {0, 0, 0, 0};
    framefor(&frame, style);
    int framewidth = frame.right - frame.left, frameheight = frame.bottom - frame.top;
    int factor = startscale(work.right - work.left - framewidth,
                            work.bottom - work.top - frameheight, width, height);
    pictureplace place =
        placepicture(factor * width, factor * displayheight(width, width, height), width, height);
    RECT rect = {0, 0, place.width, place.height};
    framefor(&rect, style);
    return rect;
}

static int gdiopen(int16_t width, int16_t height) {
    gdi.openfailure.clear();
    if (!registerclass()) {
        gdi.openfailure = "the window class cannot be registered";
        return 0;
    }
    DWORD style = WS_OVERLAPPEDWINDOW;
    RECT rect = startrect(width, height, style);
    std::wstring title(gdi.program.begin(), gdi.program.end());
    gdi.window = CreateWindowExW(0, classname, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                 rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (gdi.window == nullptr) {
        gdi.openfailure = "no desktop to open a window on";
        return 0;
    }
    SendMessageW(gdi.window, WM_SETICON, ICON_BIG, LPARAM(programicon(SM_CXICON)));
    SendMessageW(gdi.window, WM_SETICON, ICON_SMALL, LPARAM(programicon(SM_CXSMICON)));
    startgdipointer(&gdi.pointer, gdi.window, width, height);
    gdi.screenwidth = width;
    gdi.screenheight = height;
    gdi.shownpixels.assign(size_t(width) * height, 0);
    gdi.framepresented = false;
    gdi.drawnplace = {};
    gdi.pendingkeys.clear();
    gdi.quitting = false;
    gdi.textsuppressed = false;
    gdi.fullscreen = false;
    ShowWindow(gdi.window, SW_SHOWNORMAL);
    SetForegroundWindow(gdi.window);
    UpdateWindow(gdi.window);
    return 1;
}

static void gdipresent(const uint8_t* pixels) {
    showframe(pixels);
    UpdateWindow(gdi.window);
    handlemessages(true);
}

static int gdireadkey() {
    int wake = devicewakefd();
    HANDLE quit = wake == -1 ? nullptr : reinterpret_cast<HANDLE>(intptr_t(wake));
    for (;;) {
        if (gdi.quitting || devicequitrequested()) {
            return keyquit;
        }
        if (!gdi.pendingkeys.empty()) {
            int code = gdi.pendingkeys.front();
            gdi.pendingkeys.pop_front();
            return code;
        }
        handlemessages(false);
        if (!gdi.pendingkeys.empty() || gdi.quitting) {
            continue;
        }
        int pointerkey = takepointerkey(&gdi.pointer.translator);
        if (pointerkey != nokey) {
            return pointerkey;
        }
        MsgWaitForMultipleObjectsEx(quit != nullptr ? 1 : 0, &quit, INFINITE, QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

static void gdiclose() {
    stopgdipointer(&gdi.pointer);
    if (gdi.window != nullptr) {
        DestroyWindow(gdi.window);
        gdi.window = nullptr;
        handlemessages(false);
    }
    gdi.shownpixels.clear();
    gdi.picture.clear();
    gdi.drawnplace = {};
    gdi.framepresented = false;
    gdi.pendingkeys.clear();
}

static const char* gdirefusal() {
    return gdi.openfailure.empty() ? nullptr : gdi.openfailure.c_str();
}

static void gditargets(const pointermarkers& markers) {
    if (gdi.window != nullptr) {
        gdipointertargets(&gdi.pointer, markers);
    }
}

static void gdiconfigure(const devicesettings& settings) {
    gdi.program = settings.program != nullptr ? settings.program : "bezierview";
    gdi.nearest = settings.scaling == scalingnearest;
    gdi.drawnplace = {};  // drawn again by the rule now in force
    gdi.openfailure.clear();
}

const backend gdibackend = {
    .name = "window",
    .description = "opens a window on the desktop",
    .open = gdiopen,
    .present = gdipresent,
    .close = gdiclose,
    .readkey = gdireadkey,
    .automatic = true,
    .refusal = gdirefusal,
    .configure = gdiconfigure,
    .drawsconsole = true,
    .pointertargets = gditargets,
};
