#pragma once

#include <cstddef>
#include <cstdint>

#include "device/keys/keycodes.h"

// The named keys of the PC keyboard and the codes getch gives for them: an ordinary key its
// one code, a function, cursor or page key 0 and then its second code. Every other piece of
// the programs names these keys through this table: the viewer's key loop, the key-script
// words, the window's key map and the terminal's key decoder. The table is plain rows so that
// other tools can be made from it.

struct pckey {
    const char* name;  // as a key script writes it (in any case)
    uint8_t first;     // the code; 0 for a key of two codes
    uint8_t second;    // the second code of a key of two codes; 0 for a key of one code
    bool scriptword;   // a key script may name it
    // Only the enhanced keyboard of 101 keys gives it (F11 and F12, Ctrl with the up and down
    // arrows, Ins and Del, Alt with the cursor keys): not the PC's first keyboard of 84 keys.
    bool enhanced = false;
};

inline constexpr pckey pckeys[] = {
    {"Esc", 27, 0, true},
    {"Enter", 13, 0, true},
    {"Tab", 9, 0, true},
    {"Backspace", 8, 0, true},
    {"Space", 32, 0, true},
    {"Ctrl-Enter", 10, 0, false},
    {"Ctrl-Backspace", 127, 0, false},
    {"Shift-Tab", 0, 15, false},

    {"F1", 0, 59, true},
    {"F2", 0, 60, true},
    {"F3", 0, 61, true},
    {"F4", 0, 62, true},
    {"F5", 0, 63, true},
    {"F6", 0, 64, true},
    {"F7", 0, 65, true},
    {"F8", 0, 66, true},
    {"F9", 0, 67, true},
    {"F10", 0, 68, true},
    {"F11", 0, 133, false, true},
    {"F12", 0, 134, false, true},

    {"Shift-F1", 0, 84, true},
    {"Shift-F2", 0, 85, true},
    {"Shift-F3", 0, 86, true},
    {"Shift-F4", 0, 87, true},
    {"Shift-F5", 0, 88, true},
    {"Shift-F6", 0, 89, true},
    {"Shift-F7", 0, 90, true},
    {"Shift-F8", 0, 91, true},
    {"Shift-F9", 0, 92, true},
    {"Shift-F10", 0, 93, true},
    {"Shift-F11", 0, 135, false, true},
    {"Shift-F12", 0, 136, false, true},

    {"Ctrl-F1", 0, 94, true},
    {"Ctrl-F2", 0, 95, true},
    {"Ctrl-F3", 0, 96, true},
    {"Ctrl-F4", 0, 97, true},
    {"Ctrl-F5", 0, 98, true},
    {"Ctrl-F6", 0, 99, true},
    {"Ctrl-F7", 0, 100, true},
    {"Ctrl-F8", 0, 101, true},
    {"Ctrl-F9", 0, 102, true},
    {"Ctrl-F10", 0, 103, true},
    {"Ctrl-F11", 0, 137, false, true},
    {"Ctrl-F12", 0, 138, false, true},

    {"Alt-F1", 0, 104, true},
    {"Alt-F2", 0, 105, true},
    {"Alt-F3", 0, 106, true},
    {"Alt-F4", 0, 107, true},
    {"Alt-F5", 0, 108, true},
    {"Alt-F6", 0, 109, true},
    {"Alt-F7", 0, 110, true},
    {"Alt-F8", 0, 111, true},
    {"Alt-F9", 0, 112, true},
    {"Alt-F10", 0, 113, true},
    {"Alt-F11", 0, 139, false, true},
    {"Alt-F12", 0, 140, false, true},

    {"Home", 0, 71, true},
    {"Up", 0, 72, true},
    {"PgUp", 0, 73, true},
    {"Left", 0, 75, true},
    {"Right", 0, 77, true},
    {"End", 0, 79, true},
    {"Down", 0, 80, true},
    {"PgDn", 0, 81, true},
    {"Ins", 0, 82, true},
    {"Del", 0, 83, true},

    {"Ctrl-Home", 0, 119, false},
    {"Ctrl-Up", 0, 141, false, true},
    {"Ctrl-PgUp", 0, 132, false},
    {"Ctrl-Left", 0, 115, false},
    {"Ctrl-Right", 0, 116, false},
    {"Ctrl-End", 0, 117, false},
    {"Ctrl-Down", 0, 145, false, true},
    {"Ctrl-PgDn", 0, 118, false},
    {"Ctrl-Ins", 0, 146, false, true},
    {"Ctrl-Del", 0, 147, false, true},

    {"Alt-Home", 0, 151, false, true},
    {"Alt-Up", 0, 152, false, true},
    {"Alt-PgUp", 0, 153, false, true},
    {"Alt-Left", 0, 155, false, true},
    {"Alt-Right", 0, 157, false, true},
    {"Alt-End", 0, 159, false, true},
    {"Alt-Down", 0, 160, false, true},
    {"Alt-PgDn", 0, 161, false, true},
    {"Alt-Ins", 0, 162, false, true},
    {"Alt-Del", 0, 163, false, true},
};

constexpr size_t pckeycount = sizeof pckeys / sizeof pckeys[0];

constexpr bool samename(const char* a, const char* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The place of a key's name in the table, exactly as the table spells it; -1 when it has none.
// (Indices rather than pointers, which the sanitizers' checks keep out of constant
// expressions.)
constexpr int pckeyindex(const char* name) {
    for (size_t k = 0; k < pckeycount; k++) {
        if (samename(pckeys[k].name, name)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// The row of a key's name, or nullptr.
inline const pckey* pckeyrow(const char* name) {
    int k = pckeyindex(name);
    return k < 0 ? nullptr : &pckeys[k];
}

// The code a key is known by after the 0 is read: the second code of a key of two codes, the
// one code of the others. A name the table lacks stops the build where it is a constant.
constexpr uint8_t pckeycode(const char* name) {
    int k = pckeyindex(name);
    if (k < 0) {
        throw "no such key";
    }
    return pckeys[k].first != 0 ? pckeys[k].first : pckeys[k].second;
}

constexpr uint8_t keyesc = pckeycode("Esc");
constexpr uint8_t keyenter = pckeycode("Enter");
constexpr uint8_t keytab = pckeycode("Tab");
constexpr uint8_t keybackspace = pckeycode("Backspace");
constexpr uint8_t keyctrlenter = pckeycode("Ctrl-Enter");
constexpr uint8_t keyctrlbackspace = pckeycode("Ctrl-Backspace");
constexpr uint8_t keyshifttab = pckeycode("Shift-Tab");
// F1 to F10 of each kind have consecutive codes: Fn is keyf1 + n - 1.
constexpr uint8_t keyf1 = pckeycode("F1");
constexpr uint8_t keyf2 = pckeycode("F2");
constexpr uint8_t keyf3 = pckeycode("F3");
constexpr uint8_t keyf4 = pckeycode("F4");
constexpr uint8_t keyshiftf1 = pckeycode("Shift-F1");
constexpr uint8_t keyctrlf1 = pckeycode("Ctrl-F1");
constexpr uint8_t keyctrlf9 = pckeycode("Ctrl-F9");
constexpr uint8_t keyaltf1 = pckeycode("Alt-F1");
constexpr uint8_t keyaltf9 = pckeycode("Alt-F9");
constexpr uint8_t keyhome = pckeycode("Home");
constexpr uint8_t keyup = pckeycode("Up");
constexpr uint8_t keypgup = pckeycode("PgUp");
constexpr uint8_t keyleft = pckeycode("Left");
constexpr uint8_t keyright = pckeycode("Right");
constexpr uint8_t keyend = pckeycode("End");
constexpr uint8_t keydown = pckeycode("Down");
constexpr uint8_t keypgdn = pckeycode("PgDn");
constexpr uint8_t keyins = pckeycode("Ins");
constexpr uint8_t keydel = pckeycode("Del");
constexpr uint8_t keyctrlhome = pckeycode("Ctrl-Home");
constexpr uint8_t keyctrlpgup = pckeycode("Ctrl-PgUp");
constexpr uint8_t keyctrlleft = pckeycode("Ctrl-Left");
constexpr uint8_t keyctrlright = pckeycode("Ctrl-Right");
constexpr uint8_t keyctrlend = pckeycode("Ctrl-End");
constexpr uint8_t keyctrlpgdn = pckeycode("Ctrl-PgDn");

// A 0 and the code after it are one key, wherever codes come one after another (a key script,
// standard input that is not a terminal, bezierplot's keys): reads one key with next(), which
// gives a code 0 to 255 or a negative number at the end. The key is its code, or keyextended
// plus the second code after a 0 (the encoding of a backend's readkey); a 0 that nothing follows is
// the key 0; the end is the negative number.
template <typename codesource>
int readpckey(codesource next) {
    int first = next();
    if (first != 0) {
        return first;
    }
    int second = next();
    return second < 0 ? 0 : keyextended + second;
}
