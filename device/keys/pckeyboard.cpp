#include "device/keys/pckeyboard.h"

#include <string>

#include "device/keys/pckeys.h"

static const char* const names[pcnamecount] = {
    "F1",   "F2",   "F3",  "F4",   "F5",  "F6",    "F7",   "F8",       "F9",
    "F10",  "F11",  "F12", "Home", "Up",  "PgUp",  "Left", "Right",    "End",
    "Down", "PgDn", "Ins", "Del",  "Esc", "Enter", "Tab",  "Backspace"};

const char* pckeyname(pcname key) {
    return key < pcnamecount ? names[key] : "";
}

static int encoded(const pckey& row) {
    return row.first != 0 ? row.first : keyextended + row.second;
}

// The row of modifier + name, when this keyboard has it.
static const pckey* rowon(const std::string& name, pckeyboard keyboard) {
    const pckey* row = pckeyrow(name.c_str());
    return row != nullptr && (keyboard == pckeyboardenhanced || !row->enhanced) ? row : nullptr;
}

int pckeypress(pcname key, uint8_t modifiers, pckeyboard keyboard) {
    if (key >= pcnamecount) {
        return nokey;
    }
    static const struct {
        uint8_t bit;
        const char* prefix;
    } strongestfirst[] = {{pcalt, "Alt-"}, {pcctrl, "Ctrl-"}, {pcshift, "Shift-"}};
    bool typingkey = key >= pcesc;
    for (const auto& modifier : strongestfirst) {
        if (!(modifiers & modifier.bit)) {
            continue;
        }
        const pckey* row = rowon(modifier.prefix + std::string(names[key]), keyboard);
        if (row != nullptr) {
            return encoded(*row);
        }
        if (modifier.bit != pcshift && !typingkey) {
            return nokey;
        }
    }
    const pckey* row = rowon(names[key], keyboard);
    return row != nullptr ? encoded(*row) : nokey;
}

int pccontrolcode(int character) {
    int upper = character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
    return upper >= 'A' && upper <= '_' ? upper & 0x1F : nokey;
}
