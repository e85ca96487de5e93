#pragma once

#include <cstdint>

#include "device/contract/settings.h"
#include "device/keys/keycodes.h"
#include "device/keys/pointer.h"

// What every backend supplies: somewhere to show complete frames and a source of keys.
// The screen itself (pixels, lines, text, colours) lives in the device core; a backend
// only shows it. The backends are the rows of one table (backends.cpp); adding one is a
// folder of its own and a row there. Only name, description, open, present and close are
// required; every other hook may be left out (null), and says what that means.

struct backend {
    const char* name;         // the word --device takes
    const char* description;  // one line on what it is for
    // Takes over the display for a screen of width x height pixels; 1 when it can be used
    // here, 0 when it cannot (no display, no terminal), leaving nothing changed.
    int (*open)(int16_t width, int16_t height);
    // Shows a complete frame: width x height colour numbers 0 to 15, rows top to bottom.
    // The pixels stay as they are until the program draws again, which it never does while
    // a key is awaited: readkey may show them again from there.
    void (*present)(const uint8_t* pixels);
    // Gives the display back as it was found.
    void (*close)();
    // Waits for the next key: 0..255 for an ordinary key, keyextended + second code for a
    // key of two codes, keyquit when the program is to end. Null: the keys come from the
    // console (standard input) while this backend shows the graphics.
    int (*readkey)() = nullptr;
    // auto tries the rows that have this set, in the table's order.
    bool automatic = false;
    // Why the backend cannot serve here (no display named, standard input no terminal), as
    // one phrase; null when it may. Asked before opening it and again when opening failed.
    // Null hook: it may serve anywhere.
    const char* (*refusal)() = nullptr;
    // The settings the device was started with, given to every row at start, before any
    // opening: what a backend needs of them it keeps from here.
    void (*configure)(const devicesettings& settings) = nullptr;
    // Every text drawn with outtextxy while the backend shows the graphics, and every
    // clearing of the screen; for a backend that shows texts as characters of its own.
    void (*text)(int16_t x, int16_t y, const char* text, int16_t color) = nullptr;
    void (*cleartexts)() = nullptr;
    // The keys while no graphics are shown (the help screen), for a backend whose display is
    // the console too (a web page). Null: the console's keys come from standard input.
    int (*consolekey)() = nullptr;
    // The backend can show the console's screens itself (as text drawn on the screen) when
    // standard input is no terminal and no key script is given: a window started from a
    // desktop launcher, which nobody's console would show.
    bool drawsconsole = false;
    // Where the frame on show has the markers of its control points, given after every frame
    // (and none when graphics close), for a backend whose pointer gives keys (keys/pointer.h).
    void (*pointertargets)(const pointermarkers& markers) = nullptr;
    // A short message of the program's (code page 437) for the title bar, beside the
    // program's name, until the next one; null for none. Null hook: no title bar to say it.
    void (*caption)(const char* text) = nullptr;
};

// What a backend built apart from the program (the window module) and the program that loads
// it must agree on: the layout of the row above. Its size is part of the number, so a field
// added or removed changes it by itself; raise the revision when fields move or change their
// meaning and the size stays.
inline constexpr uint32_t backendlayoutrevision = 1;
inline constexpr uint32_t backendinterface = backendlayoutrevision << 16 | sizeof(backend);
