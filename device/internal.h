#pragma once

#include <cstdint>
#include <vector>

#include "device/backend.h"
#include "device/device.h"

// How the parts of the device layer reach one another; not for the programs.

// Trace (trace.cpp): one line per device call, when a trace file is set.
void traceline(const char* format, ...) __attribute__((format(printf, 1, 2)));
void tracetextline(int16_t x, int16_t y, const char* text);  // outtextxy X Y "TEXT"
void reporttraceerror(int error);  // once per trace file, on standard error
bool tracefailedsofar();           // a write to the trace file failed

// Screen (graphics.cpp).
const backend* currentbackend();
// A frame is complete: show it on the backend and, with a frames folder, write its PNG.
void completeframe();
void setframesfolder(const char* folder);  // null: no frame files
// For tests: the backend the next openings use, whatever the settings say (null: the settings).
void overridebackend(const backend* chosen);
bool backendoverridden();

// Adapters (adapters.cpp): the driver and mode numbers initgraph gives back.
void adaptercodes(adapterkind adapter, int16_t* driver, int16_t* mode);

// Keys (keyboard.cpp).
void resetkeyboard(const std::vector<uint8_t>* script);  // null: no key script
int readconsolekey();  // standard input, in the readkey() encoding
bool userkeysread();   // a key came from the user (a terminal, a window), not a key script

// Signals (posix/signals.cpp).
void installsignalhandlers();

// The console in the window (consolewindow.cpp), for a program started with the window
// device and no terminal on standard input.
void consolewindowwrite(const char* text, size_t length);  // every console text, code page 437
bool consolewindowopen();        // opens the window at the first console key, when wanted
int consolewindowkey();          // shows the console's text in the window, waits for its key
const backend* consolewindow();  // the window it holds open, or null
bool consolewindowrefused();     // it was wanted and could not be opened
void closeconsolewindow();       // shows text not yet shown, waits for its key, closes
