#pragma once

#include <cstdint>

#include "device/keys/keycodes.h"

// The PC keyboard's rule: the code getch gives for a named key with the modifiers held. Every
// reader of keys (the windows from their native keys, the terminal from its sequences, the
// web page from the browser's keys) names the key and the modifiers, and takes the code from
// here; the codes themselves are the rows of pckeys.h.
//
// One modifier counts: Alt over Ctrl over Shift. A function or cursor key with Ctrl or Alt
// that the keyboard gives no code for is no key at all; Shift leaves the cursor keys as they
// are, and on Esc, Enter, Tab and Backspace a modifier with no code of its own is passed over.

// The keys a modifier can change, in the order of their names in pckeyboard.cpp.
enum pcname : uint8_t {
    pcf1 = 0,  // pcf1 + n - 1 is Fn, up to F12
    pchome = 12,
    pcup,
    pcpgup,
    pcleft,
    pcright,
    pcend,
    pcdown,
    pcpgdn,
    pcins,
    pcdel,
    pcesc,
    pcenter,
    pctab,
    pcbackspace,
    pcnamecount
};

enum : uint8_t { pcshift = 1, pcctrl = 2, pcalt = 4 };

// The PC's first keyboard (84 keys: F1 to F10, Ctrl only with Left, Right, Home, End, PgUp and
// PgDn, no Alt with the cursor keys), which the windows give as the program knew it, or the
// enhanced one of 101 keys, which a terminal's sequences can name.
enum pckeyboard : uint8_t { pckeyboardfirst, pckeyboardenhanced };

// The key in the readkey() encoding (the code, or keyextended + the second code), or nokey.
int pckeypress(pcname key, uint8_t modifiers, pckeyboard keyboard);

// The key's name as pckeys.h writes it ("F1", "Home", "Esc", ...).
const char* pckeyname(pcname key);

// A character typed with Ctrl, as the PC gives it: the control code of a letter (in either
// case) or of [ \ ] ^ _; nokey for any other (Ctrl-@ would be the 0 that begins a key of two
// codes).
int pccontrolcode(int character);
