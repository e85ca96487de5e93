/*
 * Turns a named key and its held modifiers into a key code by building names such as Ctrl-F1 and
 * finding their rows in pckeys. The first pckeypress call runs this search for every keyboard, key
 * and modifier set and keeps the answers, so later calls only index them. Control characters are
 * computed by arithmetic, apart from that table.
 */
#include "device/keys/pckeyboard.h"

#include <string>

#include "device/keys/pckeys.h"

// The order must follow pcname, and the spelling must match pckeys exactly, case included, because
// the row lookup compares whole names.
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

static int rulecode(pcname key, uint8_t modifiers, pckeyboard keyboard) {
    static const struct {
        uint8_t bit;
        const char* prefix;
    } strongestfirst[] = {{pcalt, "Alt-"}, {pcctrl, "Ctrl-"}, {pcshift, "Shift-"}};
    // Relies on Esc, Enter, Tab and Backspace coming last in pcname.
    bool typingkey = key >= pcesc;
    for (const auto& modifier : strongestfirst) {
        if (!(modifiers & modifier.bit)) {
            continue;
        }
        const pckey* row = rowon(modifier.prefix + std::string(names[key]), keyboard);
        if (row != nullptr) {
            return encoded(*row);
        }
        // Ctrl-Up on the first keyboard ends here, while Shift-Up goes on to plain Up, 256 + 72 =
        // 328. Alt-Shift-Tab passes over Alt and gives Shift-Tab, 256 + 15 = 271.
        if (modifier.bit != pcshift && !typingkey) {
            return nokey;
        }
    }
    const pckey* row = rowon(names[key], keyboard);
    return row != nullptr ? encoded(*row) : nokey;
}

// The rule's every answer, worked out once: a key is then looked up, not searched for.
struct ruletable {
    int16_t codes[2][pcnamecount][8];
};

static ruletable maketable() {
    ruletable table{};
    for (int keyboard = 0; keyboard < 2; keyboard++) {
        for (int key = 0; key < pcnamecount; key++) {
            for (uint8_t modifiers = 0; modifiers < 8; modifiers++) {
                table.codes[keyboard][key][modifiers] =
                    static_cast<int16_t>(rulecode(pcname(key), modifiers, pckeyboard(keyboard)));
            }
        }
    }
    return table;
}

int pckeypress(pcname key, uint8_t modifiers, pckeyboard keyboard) {
    static const ruletable table = maketable();
    if (key >= pcnamecount || keyboard > pckeyboardenhanced) {
        return nokey;
    }
    // The mask drops other bits, which keeps the last index below 8.
    return table.codes[keyboard][key][modifiers & (pcshift | pcctrl | pcalt)];
}

int pccontrolcode(int character) {
    int upper = character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
    // For c, upper is 67 and the low five bits give 3; [ is 91 and gives 27.
    return upper >= 'A' && upper <= '_' ? upper & 0x1F : nokey;
}
