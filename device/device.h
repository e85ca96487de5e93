#pragma once

#include <cstdint>

#include "device/contract/settings.h"

// The session: the device layer's life around a program's own main. It owns the settings
// of the run, starts and stops the device, hands each part the values it needs, and takes
// the steps around every key read.

// Applies the settings: checks and loads the key script, opens the trace file, the frames
// and SVG folders and the recording. Returns -1 to go on, or 2 with a message on standard error
// when any is bad.
int startdevice(const devicesettings& settings);

// The status of a run whose trace or frames could not all be written.
inline constexpr int statusoutputlost = 3;

// Flushes and closes what startdevice opened and gives back the terminal. Returns 0, or
// statusoutputlost when the trace, a frame or the recording could not be written whole (said on standard
// error): no partial file is left, and no older file of its name either, which would pass
// for this run's.
int stopdevice();

// The device layer back to its state at program load: stopped, default settings, no key
// script, trace, frames folder or test backend. For tests and fuzzers that run many starts
// in one process.
void resetdevice();

// The settings startdevice() applied (the defaults before it is called).
const devicesettings& currentdevicesettings();

// One key per call, 0 to 255, without echo. A key of two codes (function, cursor and page
// keys) gives 0 and, on the next call, its second code at once. When the key script is used
// up, standard input ends, or the user closes the program, every further call gives 27 (Esc).
// Before a key is awaited the console is flushed and the frame on the screen is complete.
int16_t getch();
