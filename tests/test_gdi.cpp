#include <gtest/gtest.h>

#include <string>

#include "device/gdi/keymap.h"
#include "device/keys/pckeys.h"

// The Windows window's keys by scan code: the function keys with each modifier, the cursor
// block and the keypad with and without Num Lock, the keys with a control code, and the
// combinations that end the program or give nothing.

namespace {

int codeof(const char* name) {
    for (const pckey& k : pckeys) {
        if (std::string(k.name) == name) {
            return k.first != 0 ? k.first : keyextended + k.second;
        }
    }
    return -100;
}

TEST(GdiKeys, ScanCodesGiveThePcCodes) {
    const uint8_t shift = modshiftkey, ctrl = modctrlkey, alt = modaltkey, num = modnumlock;
    struct keycase {
        unsigned scancode;
        bool extended;
        uint8_t modifiers;
        char letter;
        int expected;
    };
    const keycase cases[] = {
        {0x01, false, 0, 0, codeof("Esc")},
        {0x1C, false, 0, 0, codeof("Enter")},
        {0x1C, true, ctrl, 0, codeof("Ctrl-Enter")},  // the keypad's Enter
        {0x0E, false, 0, 0, codeof("Backspace")},
        {0x0E, false, ctrl, 0, codeof("Ctrl-Backspace")},
        {0x0F, false, 0, 0, codeof("Tab")},
        {0x0F, false, shift, 0, codeof("Shift-Tab")},
        {0x3B, false, 0, 0, codeof("F1")},
        {0x44, false, 0, 0, codeof("F10")},
        {0x3D, false, shift, 0, codeof("Shift-F3")},
        {0x3D, false, ctrl, 0, codeof("Ctrl-F3")},
        {0x3F, false, alt, 0, codeof("Alt-F5")},  // WM_SYSKEYDOWN
        {0x3E, false, alt, 0, codeof("Alt-F4")},  // a key of the viewer, not the close command
        {0x43, false, alt | shift, 0, codeof("Alt-F9")},
        {0x48, true, 0, 0, codeof("Up")},
        {0x50, true, num, 0, codeof("Down")},  // the cursor block ignores Num Lock
        {0x4B, true, ctrl, 0, codeof("Ctrl-Left")},
        {0x49, true, 0, 0, codeof("PgUp")},
        {0x51, true, ctrl, 0, codeof("Ctrl-PgDn")},
        {0x47, false, 0, 0, codeof("Home")},  // the keypad with Num Lock off
        {0x4F, false, ctrl, 0, codeof("Ctrl-End")},
        {0x52, true, 0, 0, codeof("Ins")},
        {0x53, true, 0, 0, codeof("Del")},
        {0x48, false, num, 0, nokey},  // the keypad's 8: a character
        {0x48, false, num | shift, 0, codeof("Up")},
        {0x48, true, alt, 0, nokey},
        {0x48, true, ctrl, 0, nokey},  // no Ctrl-Up on the PC
        {0x1E, false, ctrl, 'A', 1},   // Ctrl-A
        {0x2C, false, ctrl, 'Z', 26},
        {0x2E, false, ctrl, 'C', keyquit},      // Ctrl-C ends the program as Esc does
        {0x46, true, ctrl, 0, keyquit},         // Ctrl-Break
        {0x1E, false, 0, 'A', nokey},           // a plain letter comes as its character
        {0x1E, false, ctrl | alt, 'A', nokey},  // AltGr
        {0x2A, false, shift, 0, nokey},         // Shift alone
    };
    for (const keycase& c : cases) {
        EXPECT_EQ(scancodekey(c.scancode, c.extended, c.modifiers, c.letter), c.expected)
            << std::hex << c.scancode << (c.extended ? " extended" : "") << " modifiers "
            << int(c.modifiers);
    }
}

}  // namespace
