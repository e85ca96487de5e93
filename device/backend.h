#pragma once

#include <cstdint>

// What every backend supplies: somewhere to show complete frames and a source of keys.
// The screen itself (pixels, lines, text, colours) lives in the device core; a backend
// only shows it. The backends are the rows of one table (backends.cpp); adding one is a
// folder of its own and a row there.

const int keyextended = 256;  // readkey() result for a key of two codes: keyextended + code
const int keyquit = -1;       // the user closed the program (window closed, signal): acts as Esc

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
    // Waits for the next key: 0..255 for an ordinary key, keyextended + second code for a
    // key of two codes, keyquit when the program is to end.
    int (*readkey)();
    // Gives the display back as it was found.
    void (*close)();
    // For auto: 1 when the backend may serve here, so that auto tries to open it; null for
    // a backend that auto never chooses.
    int (*probe)();
    // Optional (null when the backend has no use for them): every text drawn with
    // outtextxy while the backend shows the graphics, and every clearing of the screen; a
    // backend that shows texts as characters of its own keeps them.
    void (*text)(int16_t x, int16_t y, const char* text, int16_t color);
    void (*cleartexts)();
    // Optional: the keys while no graphics are shown (the help screen), for a backend whose
    // display is the console too (a web page); null: the console's keys come from standard
    // input.
    int (*consolekey)();
};

// The backends, in the order auto tries them and --help lists them.
extern const backend* const backends[];
extern const int backendcount;
// The backend of that name, or null.
const backend* backendnamed(const char* name);

// SIGINT, SIGTERM and SIGHUP ask the program to end as Esc would. The device core records
// the request and makes devicewakefd() readable, so that a backend blocked waiting for a key
// (poll on its own descriptors plus this one) wakes and answers keyquit.
bool devicequitrequested();
int devicewakefd();

// Reads one key from a terminal in raw mode (descriptor fd), decoding the escape sequences
// of function, cursor and page keys: the readkey() encoding, keyquit at end of input or on
// a quit request. Used for the console key (help screen) and by the terminal backend.
int readterminalkey(int fd);
