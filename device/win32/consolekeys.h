#pragma once

#include <cstdint>
#include <string>

// A key pressed on the Windows console, as the bytes an xterm sends for it, so that the
// console's keys go through the same decoder as a terminal's (device/keys/terminaldecoder.h):
// the function, cursor and page keys as CSI sequences with xterm's modifier numbers, Esc,
// Backspace and Ctrl-Enter in the kitty keyboard protocol's unambiguous form, characters
// in UTF-8 (ESC before them with Alt). virtualkey is the key's VK_ code, character what it
// types (0: none), controls the console's dwControlKeyState.
void appendconsolekey(uint16_t virtualkey, uint16_t character, uint32_t controls,
                      std::string* bytes);
