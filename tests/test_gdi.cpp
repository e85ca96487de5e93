#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/contract/settings.h"
#include "device/gdi/gdi.h"
#include "device/gdi/keymap.h"
#include "device/gdi/pointermap.h"
#include "device/keys/keyscript.h"
#include "device/keys/pckeys.h"
#include "device/keys/pointer.h"
#include "device/png/png.h"
#include "device/screenshot/screenshot.h"
#include "device/system/screenshots.h"
#include "tests/keymodel.h"

// The Windows window's keys by scan code: the function keys with each modifier, the cursor
// block and the keypad with and without Num Lock, the keys with a control code, and the
// combinations that end the program or give nothing.

namespace {

int codeof(const char* name) {
    for (const pckey& k : pckeys) {
        if (std::string(k.name) == name) {
            return k.first != 0 ? k.first : keyextended + k.second;
        }
    }
    return -100;
}

TEST(GdiKeys, ScanCodesGiveThePcCodes) {
    const uint8_t shift = modshiftkey, ctrl = modctrlkey, alt = modaltkey, num = modnumlock;
    struct keycase {
        unsigned scancode;
        bool extended;
        uint8_t modifiers;
        char letter;
        int expected;
    };
    const keycase cases[] = {
        {0x01, false, 0, 0, codeof("Esc")},
        {0x1C, false, 0, 0, codeof("Enter")},
        {0x1C, true, ctrl, 0, codeof("Ctrl-Enter")},  // the keypad's Enter
        {0x0E, false, 0, 0, codeof("Backspace")},
        {0x0E, false, ctrl, 0, codeof("Ctrl-Backspace")},
        {0x0F, false, 0, 0, codeof("Tab")},
        {0x0F, false, shift, 0, codeof("Shift-Tab")},
        {0x3B, false, 0, 0, codeof("F1")},
        {0x44, false, 0, 0, codeof("F10")},
        {0x3D, false, shift, 0, codeof("Shift-F3")},
        {0x3D, false, ctrl, 0, codeof("Ctrl-F3")},
        {0x3F, false, alt, 0, codeof("Alt-F5")},  // WM_SYSKEYDOWN
        {0x3E, false, alt, 0, codeof("Alt-F4")},  // a key of the viewer, not the close command
        {0x43, false, alt | shift, 0, codeof("Alt-F9")},
        {0x48, true, 0, 0, codeof("Up")},
        {0x50, true, num, 0, codeof("Down")},  // the cursor block ignores Num Lock
        {0x4B, true, ctrl, 0, codeof("Ctrl-Left")},
        {0x49, true, 0, 0, codeof("PgUp")},
        {0x51, true, ctrl, 0, codeof("Ctrl-PgDn")},
        {0x47, false, 0, 0, codeof("Home")},  // the keypad with Num Lock off
        {0x4F, false, ctrl, 0, codeof("Ctrl-End")},
        {0x52, true, 0, 0, codeof("Ins")},
        {0x53, true, 0, 0, codeof("Del")},
        {0x48, false, num, 0, nokey},  // the keypad's 8: a character
        {0x48, false, num | shift, 0, codeof("Up")},
        {0x48, true, alt, 0, nokey},
        {0x48, true, ctrl, 0, nokey},  // no Ctrl-Up on the PC
        {0x1E, false, ctrl, 'A', 1},   // Ctrl-A
        {0x2C, false, ctrl, 'Z', 26},
        {0x2E, false, ctrl, 'C', keyquit},      // Ctrl-C ends the program as Esc does
        {0x46, true, ctrl, 0, keyquit},         // Ctrl-Break
        {0x1E, false, 0, 'A', nokey},           // a plain letter comes as its character
        {0x1E, false, ctrl | alt, 'A', nokey},  // AltGr
        {0x2A, false, shift, 0, nokey},         // Shift alone
    };
    for (const keycase& c : cases) {
        EXPECT_EQ(scancodekey(c.scancode, c.extended, c.modifiers, c.letter), c.expected)
            << std::hex << c.scancode << (c.extended ? " extended" : "") << " modifiers "
            << int(c.modifiers);
    }
}

// Every key the scan codes give, with any modifiers, is what the PC keyboard's rule gives
// with those modifiers (or, with Ctrl, a letter's control code): the window cannot give a
// code of its own making.
TEST(GdiKeys, NoScanCodeGivesACodeTheRuleDoesNot) {
    int checked = 0;
    for (unsigned scancode = 0; scancode < 0x80; scancode++) {
        for (bool extended : {false, true}) {
            for (uint8_t modifiers = 0; modifiers < 16; modifiers++) {
                for (char letter : {char(0), 'A', 'M', 'Z'}) {
                    int code = scancodekey(scancode, extended, modifiers, letter);
                    if (code == nokey || code == keyquit) {
                        continue;
                    }
                    uint8_t held = ((modifiers & modshiftkey) ? pcshift : 0) |
                                   ((modifiers & modctrlkey) ? pcctrl : 0) |
                                   ((modifiers & modaltkey) ? pcalt : 0);
                    bool control = (held & pcctrl) && code == pccontrolcode(letter);
                    EXPECT_TRUE(control || modelgives(code, held, pckeyboardfirst))
                        << std::hex << scancode << (extended ? " extended" : "") << " modifiers "
                        << int(modifiers) << " gives " << std::dec << code;
                    checked++;
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

}  // namespace

// ---- The pointer's messages ----------------------------------------------------------------

namespace {

// A window of 1280 x 960 client pixels at (100, 50) on the desktop showing the VGA screen at
// scale 2, one of 1400 x 1000 whose picture is centred at (60, 20), and one of 1100 x 800,
// where the whole scale would leave too much empty: its picture is 1066 x 799 from (17, 0).
const gdipointerplace scaletwo = {1280, 960, 100, 50, 640, 480};
const gdipointerplace wider = {1400, 1000, 0, 0, 640, 480};
const gdipointerplace between = {1100, 800, 0, 0, 640, 480};

LPARAM at(int x, int y) {
    return MAKELPARAM(WORD(int16_t(x)), WORD(int16_t(y)));
}

WPARAM touch(WORD id, WORD flags) {
    return MAKEWPARAM(id, flags);
}

const WORD incontact = POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT |
                       POINTER_MESSAGE_FLAG_FIRSTBUTTON;

std::string eventtext(const pointerevent& event) {
    const char* actions[] = {"down", "move", "up", "cancel", "wheel"};
    std::string text = actions[event.action];
    if (event.action == pointerwheel) {
        return text + " " + std::to_string(event.notches);
    }
    if (event.action == pointercancel) {
        return text;
    }
    text += event.id == gdimousepointer ? "" : ":" + std::to_string(event.id);
    text += event.primary ? "" : " other";
    text += " " + std::to_string(event.x) + " " + std::to_string(event.y);
    if (event.reachx != 0 || event.reachy != 0) {
        text += " reach " + std::to_string(event.reachx) + " " + std::to_string(event.reachy);
    }
    return text;
}

std::string mapped(const gdipointerplace& place, UINT message, WPARAM wparam, LPARAM lparam) {
    int wheelrest = 0;
    pointerevent event = {.action = pointermove};
    if (!gdipointerevent(place, &wheelrest, message, wparam, lparam, &event)) {
        return "none";
    }
    return eventtext(event);
}

// The mouse's messages in client pixels, the pointer messages in desktop pixels, both as the
// screen pixel the window shows there; the losses that end a drag; what is none of them.
TEST(GdiPointer, MessagesGiveTheTranslatorsEvents) {
    const struct {
        const char* what;
        const gdipointerplace& place;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        const char* event;
        bool press;
        bool answered;
    } cases[] = {
        {"left press", scaletwo, WM_LBUTTONDOWN, MK_LBUTTON, at(201, 201), "down 100 100", true,
         true},
        {"left release", scaletwo, WM_LBUTTONUP, 0, at(1279, 959), "up 639 479", false, true},
        {"motion", scaletwo, WM_MOUSEMOVE, MK_LBUTTON, at(2, 3), "move 1 1", false, true},
        {"held, left of the window", scaletwo, WM_MOUSEMOVE, MK_LBUTTON, at(-3, 2000),
         "move -2 1000", false, true},
        {"right button", scaletwo, WM_RBUTTONDOWN, MK_RBUTTON, at(400, 400), "down other 200 200",
         true, true},
        {"right release", scaletwo, WM_RBUTTONUP, 0, at(400, 400), "up other 200 200", false, true},
        {"middle button", scaletwo, WM_MBUTTONDOWN, MK_MBUTTON, at(400, 400), "down other 200 200",
         true, true},
        {"the border beside a centred picture", wider, WM_LBUTTONDOWN, MK_LBUTTON, at(30, 500),
         "down -15 240", true, true},
        {"the picture's first pixel", wider, WM_MOUSEMOVE, 0, at(60, 20), "move 0 0", false, true},
        {"the border past it", wider, WM_MOUSEMOVE, 0, at(1340, 980), "move 640 480", false, true},
        {"between whole scales, the first pixel", between, WM_MOUSEMOVE, 0, at(17, 0), "move 0 0",
         false, true},
        {"the middle", between, WM_MOUSEMOVE, 0, at(550, 400), "move 320 240", false, true},
        {"the last pixel", between, WM_MOUSEMOVE, 0, at(1082, 798), "move 639 479", false, true},
        {"the border past it", between, WM_MOUSEMOVE, 0, at(1083, 799), "move 640 480", false,
         true},
        {"a finger down, on the desktop", scaletwo, WM_POINTERDOWN, touch(7, incontact),
         at(301, 251), "down:7 100 100 reach 8 8", true, true},
        {"a finger moves", scaletwo, WM_POINTERUPDATE, touch(7, incontact), at(365, 251),
         "move:7 132 100 reach 8 8", false, true},
        {"a finger up", scaletwo, WM_POINTERUP, touch(7, POINTER_MESSAGE_FLAG_INRANGE),
         at(365, 251), "up:7 132 100 reach 8 8", false, true},
        {"a finger's touch cancelled", scaletwo, WM_POINTERUP,
         touch(7, POINTER_MESSAGE_FLAG_CANCELED), at(365, 251), "cancel", false, true},
        {"a finger left of the window", scaletwo, WM_POINTERUPDATE, touch(65535, incontact),
         at(0, 0), "move:65535 -50 -25 reach 8 8", false, true},
        {"the focus lost", scaletwo, WM_KILLFOCUS, 0, 0, "cancel", false, false},
        {"the mouse taken", scaletwo, WM_CAPTURECHANGED, 0, 0, "cancel", false, true},
        {"a touch taken", scaletwo, WM_POINTERCAPTURECHANGED, touch(7, 0), 0, "cancel", false,
         true},
        {"a modal loop begins", scaletwo, WM_CANCELMODE, 0, 0, "cancel", false, false},
        {"a key", scaletwo, WM_KEYDOWN, VK_F1, 0x003B0001, "none", false, false},
        {"a side button", scaletwo, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), at(10, 10), "none",
         false, false},
        {"the wheel sideways", scaletwo, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), at(10, 10),
         "none", false, false},
        {"a paint", scaletwo, WM_PAINT, 0, 0, "none", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mapped(c.place, c.message, c.wparam, c.lparam), c.event) << c.what;
        EXPECT_EQ(gdipointerpress(c.message), c.press) << c.what;
        EXPECT_EQ(gdipointeranswers(c.message), c.answered) << c.what;
    }
}

// WHEEL_DELTA is a notch, away from the user positive; parts of a notch add up while the wheel
// turns on the same way, and a turn the other way starts afresh.
TEST(GdiPointer, WheelDeltasGiveNotches) {
    const struct {
        const char* what;
        std::vector<int> deltas;
        std::string events;
    } cases[] = {
        {"a notch away", {WHEEL_DELTA}, "wheel 1"},
        {"two notches towards", {-2 * WHEEL_DELTA}, "wheel -2"},
        {"thirds of a notch", {40, 40, 40, 40}, "none none wheel 1 none"},
        {"a part, then a notch back", {60, -WHEEL_DELTA}, "none wheel -1"},
        {"a notch and a half, and a half", {180, 60}, "wheel 1 wheel 1"},
        {"the largest delta", {32767}, "wheel 273"},
        {"the smallest", {-32768, -112}, "wheel -273 wheel -1"},
    };
    for (const auto& c : cases) {
        int wheelrest = 0;
        std::string events;
        for (int delta : c.deltas) {
            pointerevent event = {.action = pointermove};
            bool given = gdipointerevent(scaletwo, &wheelrest, WM_MOUSEWHEEL,
                                         MAKEWPARAM(0, WORD(int16_t(delta))), at(400, 400), &event);
            events += (events.empty() ? "" : " ") + (given ? eventtext(event) : "none");
            EXPECT_LT(std::abs(wheelrest), WHEEL_DELTA) << c.what;
        }
        EXPECT_EQ(events, c.events) << c.what;
    }
}

// The messages of a drag and the wheel through the translator: the window's scale and place
// divide out, so travel is counted in the screen's pixels.
TEST(GdiPointer, AScaledDragGivesTheScreensSteps) {
    pointerstate state;
    startpointer(&state, 640, 480);
    pointermarkers markers;
    markers.count = 1;
    markers.x[0] = 100, markers.y[0] = 100;
    setpointermarkers(&state, markers);
    int wheelrest = 0;
    const struct {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
    } messages[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, at(860, 520)},  // screen pixel (400, 250)
        {WM_MOUSEMOVE, MK_LBUTTON, at(920, 520)},    // 30 across: one step
        {WM_LBUTTONUP, 0, at(926, 584)},             // 33 across, 32 down
        {WM_LBUTTONDOWN, MK_LBUTTON, at(261, 221)},  // point 1's marker
        {WM_MOUSEMOVE, MK_LBUTTON, at(261, -300)},   // up past the picture's top edge
        {WM_LBUTTONUP, 0, at(261, -300)},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), at(0, 0)},
    };
    for (const auto& m : messages) {
        pointerevent event = {.action = pointermove};
        if (gdipointerevent(wider, &wheelrest, m.message, m.wparam, m.lparam, &event)) {
            pointerinput(&state, event);
        }
    }
    std::string keys;
    for (int key = takepointerkey(&state); key != nokey; key = takepointerkey(&state)) {
        keys += (keys.empty() ? "" : " ") + keyscriptword(0, int16_t(key - keyextended));
    }
    EXPECT_EQ(keys, "Right Right Down Down Alt-F1 Alt-F1 Alt-F1 Alt-F1 Alt-F1 Alt-F1 PgDn");
}

}  // namespace

// ---- The window's pointer, under wine's desktop --------------------------------------------

namespace {

// The window open on the VGA screen (once for all the cases: wine takes two seconds to close
// a window on a desktop without a window manager), a frame shown with point 1's marker at
// screen pixel (100, 100); messages posted to it as Windows would queue them.
class GdiWindow : public ::testing::Test {
   protected:
    static inline HWND window = nullptr;
    static inline int scale = 0;

    static void SetUpTestSuite() {
        devicesettings settings;
        settings.program = "test_gdi";  // not the viewer's title, which other tests look for
        gdibackend.configure(settings);
        if (gdibackend.open(640, 480) == 1) {
            window = FindWindowW(L"bezierviewwindow", L"test_gdi");
        }
        RECT client = {0, 0, 0, 0};
        GetClientRect(window, &client);
        scale = client.right / 640;
        // The desktop's own mouse away from the window, so that only the messages posted here
        // are the pointer's.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    static void TearDownTestSuite() {
        gdibackend.close();
        window = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(window, nullptr) << "no window: " << gdibackend.refusal();
        ASSERT_GE(scale, 1);
        RECT client;
        GetClientRect(window, &client);
        ASSERT_EQ(client.right, 640 * scale);
        POINT corner = {GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
        ASSERT_NE(WindowFromPoint(corner), window);
        std::vector<uint8_t> pixels(640 * 480, 1);
        gdibackend.present(pixels.data());
        gdibackend.pointertargets(markerat(100, 100));
    }

    static pointermarkers markerat(int16_t x, int16_t y) {
        pointermarkers markers;
        markers.count = 1;
        markers.x[0] = x;
        markers.y[0] = y;
        return markers;
    }
    // The client pixel in the middle of screen pixel (x, y).
    LPARAM pixel(int x, int y) const { return at(scale * x + scale / 2, scale * y + scale / 2); }
    void post(UINT message, WPARAM wparam, LPARAM lparam) const {
        ASSERT_TRUE(PostMessageW(window, message, wparam, lparam));
    }
    void postkey(WPARAM virtualkey, unsigned scancode) const {
        post(WM_KEYDOWN, virtualkey, LPARAM(1 | scancode << 16));
        post(WM_KEYUP, virtualkey, LPARAM(1 | scancode << 16 | 3u << 30));
    }
    // Keys read until Esc, by their key-script names.
    std::string keysuntilesc() const {
        std::string names;
        for (int k = 0; k < 100; k++) {
            int key = gdibackend.readkey();
            if (key == keyesc) {
                return names;
            }
            std::string name = key > keyextended ? keyscriptword(0, int16_t(key - keyextended))
                                                 : keyscriptword(int16_t(key), 0);
            names += (names.empty() ? "" : " ") + (name.empty() ? std::to_string(key) : name);
        }
        return names + " (no Esc)";
    }
    static HCURSOR cursor(LPCSTR name) { return LoadCursorA(nullptr, name); }
    HCURSOR cursorasked() const {
        SendMessageW(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    }
};

// Print Screen saves the picture on show as the first free numbered PNG in the user's Pictures
// folder (the Known Folder: under wine the prefix's C:\users\NAME\Pictures), and the title
// bar says where.
TEST_F(GdiWindow, PrintScreenSavesInThePicturesFolderAndTheTitleSaysWhere) {
    std::string folder = picturesfolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.find("\\Pictures"), std::string::npos) << folder;
    std::string name;
    for (int number = 1; number <= 9999 && name.empty(); number++) {
        char file[32];
        std::snprintf(file, sizeof file, "\\test_gdi-%04d.png", number);
        if (GetFileAttributesA((folder + file).c_str()) == INVALID_FILE_ATTRIBUTES) {
            name = folder + file;
        }
    }
    post(WM_KEYUP, VK_SNAPSHOT, LPARAM(1 | 0x37u << 16 | 1u << 24 | 3u << 30));
    postkey(VK_ESCAPE, 0x01);
    EXPECT_EQ(keysuntilesc(), "");
    std::vector<uint8_t> pixels;
    int16_t width = 0, height = 0;
    std::string error;
    ASSERT_EQ(readscreenpng(name.c_str(), &pixels, &width, &height, &error), 1) << error;
    EXPECT_EQ(pixels, std::vector<uint8_t>(640 * 480, 1));
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 512);
    std::wstring expected = L"test_gdi - Tela salva em " + std::wstring(name.begin(), name.end());
    EXPECT_EQ(std::wstring(title), expected);
    EXPECT_EQ(titletext("Tela salva em %s", name), "Tela salva em " + name);
    DeleteFileA(name.c_str());
}

// A drag from the marker raises its point; a key typed after it comes after its keys; the
// window holds the mouse while the button is down, and the cursor says what a press takes.
TEST_F(GdiWindow, ADragsKeysComeBeforeTheKeyTypedAfterIt) {
    SendMessageW(window, WM_MOUSEMOVE, 0, pixel(101, 99));
    EXPECT_EQ(cursorasked(), cursor(IDC_HAND)) << "over the marker";
    SendMessageW(window, WM_MOUSEMOVE, 0, pixel(300, 300));
    EXPECT_EQ(cursorasked(), cursor(IDC_ARROW)) << "away from it";
    post(WM_LBUTTONDOWN, MK_LBUTTON, pixel(100, 100));
    post(WM_MOUSEMOVE, MK_LBUTTON, pixel(100, 60));
    postkey(VK_F1, 0x3B);
    postkey(VK_ESCAPE, 0x01);
    EXPECT_EQ(keysuntilesc(), "Alt-F1 Alt-F1 F1");
    EXPECT_EQ(GetCapture(), window) << "the button is still down";
    EXPECT_EQ(GetCursor(), cursor(IDC_SIZENS)) << "a point dragged";
    post(WM_MOUSEMOVE, MK_LBUTTON, pixel(100, -200));  // held past the window's top edge
    post(WM_LBUTTONUP, 0, pixel(100, -200));
    postkey(VK_ESCAPE, 0x01);
    EXPECT_EQ(keysuntilesc(), "Alt-F1 Alt-F1 Alt-F1 Alt-F1") << "up to the picture's edge only";
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(cursorasked(), cursor(IDC_ARROW));
}

// The wheel by notches, parts of a notch added up; a lost focus ends a drag, so that its later
// travel gives nothing.
TEST_F(GdiWindow, TheWheelAndALostFocus) {
    post(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-2 * WHEEL_DELTA)), pixel(300, 300));
    postkey(VK_ESCAPE, 0x01);
    EXPECT_EQ(keysuntilesc(), "PgDn PgDn");
    post(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), pixel(300, 300));
    post(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), pixel(300, 300));
    post(WM_LBUTTONDOWN, MK_LBUTTON, pixel(300, 300));
    post(WM_MOUSEMOVE, MK_LBUTTON, pixel(332, 300));
    post(WM_KILLFOCUS, 0, 0);
    post(WM_MOUSEMOVE, MK_LBUTTON, pixel(400, 400));
    post(WM_LBUTTONUP, 0, pixel(400, 400));
    postkey(VK_ESCAPE, 0x01);
    EXPECT_EQ(keysuntilesc(), "PgUp Right Right");
}

// A press takes the marker under it in the frame on show: one that comes while keys before it
// wait, or while their last frame is shown, waits for the markers of that frame. Here the
// frame of the second Right has point 1's marker elsewhere: the press drags the view.
TEST_F(GdiWindow, APressWaitsForTheFrameOfTheKeysBeforeIt) {
    post(WM_LBUTTONDOWN, MK_LBUTTON, pixel(400, 300));
    post(WM_MOUSEMOVE, MK_LBUTTON, pixel(432, 300));
    post(WM_LBUTTONUP, 0, pixel(432, 300));
    post(WM_LBUTTONDOWN, MK_LBUTTON, pixel(100, 100));
    post(WM_MOUSEMOVE, MK_LBUTTON, pixel(100, 84));
    post(WM_LBUTTONUP, 0, pixel(100, 84));
    postkey(VK_ESCAPE, 0x01);
    std::vector<uint8_t> pixels(640 * 480, 2);
    EXPECT_EQ(gdibackend.readkey(), keyextended + keyright);
    gdibackend.present(pixels.data());
    gdibackend.pointertargets(markerat(100, 100));
    EXPECT_EQ(gdibackend.readkey(), keyextended + keyright);
    gdibackend.present(pixels.data());
    gdibackend.pointertargets(markerat(300, 300));
    EXPECT_EQ(keysuntilesc(), "Up");
}

// A change of scale (the window moved to a monitor of another one, or the setting changed)
// takes the size Windows suggests for it; the picture then fills that client at a whole
// scale. Here from 200 % to 150 % (three quarters of the size) and back.
TEST_F(GdiWindow, AChangeOfScaleTakesTheSuggestedSize) {
    RECT first;
    GetWindowRect(window, &first);
    RECT suggested = {first.left, first.top, first.left + (first.right - first.left) * 3 / 4,
                      first.top + (first.bottom - first.top) * 3 / 4};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), LPARAM(&suggested));
    RECT now;
    GetWindowRect(window, &now);
    EXPECT_EQ(now.right - now.left, suggested.right - suggested.left);
    EXPECT_EQ(now.bottom - now.top, suggested.bottom - suggested.top);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(192, 192), LPARAM(&first));
    GetWindowRect(window, &now);
    EXPECT_EQ(now.right - now.left, first.right - first.left);
    EXPECT_EQ(now.bottom - now.top, first.bottom - first.top);
}

}  // namespace
