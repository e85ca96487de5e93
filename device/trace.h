#pragma once

#include <cstdint>
#include <cstdio>

// The trace: one line per device call and key read, when a trace file is set.

// Sends the trace lines to an open file (null stops tracing); path names it in messages.
void devicetrace(FILE* file, const char* path = nullptr);
// The trace lines gathered in memory to the file, for a test that reads it while tracing
// goes on (stopping the device, a new file or the program's exit write them out too).
void flushtrace();
void traceline(const char* format, ...) __attribute__((format(printf, 1, 2)));
void tracetextline(int16_t x, int16_t y, const char* text);  // outtextxy X Y "TEXT"
void reporttraceerror(int error);  // once per trace file, on standard error
bool tracefailedsofar();           // a write to the trace file failed
