#pragma once

#include <cstdint>

// The window's keys by their position: a key's PC scan code (set 1, the extended ones
// marked), whatever the keyboard layout; characters come from WM_CHAR, as the layout types
// them.

enum : uint8_t { modshiftkey = 1, modctrlkey = 2, modaltkey = 4, modnumlock = 8 };

// A key pressed, in the readkey() encoding; keyquit for Ctrl-C and Ctrl-Break, which end
// the program as Esc does; nokey for one whose code comes as a character or not at all.
// letter is the key's letter A to Z when it has one (its virtual-key code), else 0.
int scancodekey(unsigned scancode, bool extended, uint8_t modifiers, char letter);
