#pragma once

#include <cstddef>
#include <cstdint>

#include "device/contract/backend.h"

// The console in a window, for a program started with no terminal on standard input (from
// a desktop launcher) and a backend that draws the console itself: the window opens at the
// help screen and shows each console screen as text.

// The backend that would show the console (null: none, the console is standard output
// only), and the screen's size. Given by the session at start.
void setconsolewindow(const backend* shower, int16_t width, int16_t height);
void consolewindowwrite(const char* text, size_t length);  // every console text, code page 437
bool consolewindowopen();        // opens the window at the first console key, when wanted
int consolewindowkey();          // shows the console's text in the window, waits for its key
const backend* consolewindow();  // the window it holds open, or null
bool consolewindowrefused();     // it was wanted and could not be opened
void closeconsolewindow();       // shows text not yet shown, waits for its key, closes
