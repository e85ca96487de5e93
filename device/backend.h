#pragma once

#include <cstdint>

// What every backend supplies: somewhere to show complete frames and a source of keys.
// The screen itself (pixels, lines, text, colours) lives in the device core; a backend
// only shows it.

const int keyextended = 256;  // readkey() result for a key of two codes: keyextended + code
const int keyquit = -1;       // the user closed the program (window closed, signal): acts as Esc

struct backend {
    const char* name;
    // Takes over the display for a screen of width x height pixels; 1 when it can be used
    // here, 0 when it cannot (no display, no terminal), leaving nothing changed.
    int (*open)(int16_t width, int16_t height);
    // Shows a complete frame: width x height colour numbers 0 to 15, rows top to bottom.
    void (*present)(const uint8_t* pixels);
    // Waits for the next key: 0..255 for an ordinary key, keyextended + second code for a
    // key of two codes, keyquit when the program is to end.
    int (*readkey)();
    // Gives the display back as it was found.
    void (*close)();
};

extern const backend headlessbackend;
extern const backend windowbackend;
extern const backend terminalbackend;
#ifdef __EMSCRIPTEN__
extern const backend canvasbackend;
#endif

// SIGINT, SIGTERM and SIGHUP ask the program to end as Esc would. The device core records
// the request and makes devicewakefd() readable, so that a backend blocked waiting for a key
// (poll on its own descriptors plus this one) wakes and answers keyquit.
bool devicequitrequested();
int devicewakefd();

// Reads one key from a terminal in raw mode (descriptor fd), decoding the escape sequences
// of function, cursor and page keys: the readkey() encoding, keyquit at end of input or on
// a quit request. Used for the console key (help screen) and by the terminal backend.
int readterminalkey(int fd);
