#include "device/gdi/keymap.h"

#include "device/keys/keycodes.h"
#include "device/keys/pckeys.h"

// The scan codes of the PC keyboard (set 1), which Windows gives with every key message.
enum : unsigned {
    scanescape = 0x01,
    scanbackspace = 0x0E,
    scantab = 0x0F,
    scanenter = 0x1C,
    scanf1 = 0x3B,
    scanf10 = 0x44,
    scanhome = 0x47,
    scanup = 0x48,
    scanpgup = 0x49,
    scanleft = 0x4B,
    scanright = 0x4D,
    scanend = 0x4F,
    scandown = 0x50,
    scanpgdn = 0x51,
    scaninsert = 0x52,
    scandelete = 0x53,
    scanpause = 0x45,  // extended with Ctrl: Ctrl-Break
    scancancel = 0x46,
};

static int functionkey(int index, uint8_t modifiers) {
    if (modifiers & modaltkey) {
        return keyextended + keyaltf1 + index;
    }
    if (modifiers & modctrlkey) {
        return keyextended + keyctrlf1 + index;
    }
    if (modifiers & modshiftkey) {
        return keyextended + keyshiftf1 + index;
    }
    return keyextended + keyf1 + index;
}

struct cursorkey {
    unsigned scancode;
    int code;
    int ctrlcode;  // 0: the PC keyboard gives nothing for it with Ctrl
};

// The cursor block (extended) and the keypad with Num Lock off share their scan codes.
static const cursorkey cursorkeys[] = {
    {scanup, keyup, 0},
    {scandown, keydown, 0},
    {scanleft, keyleft, keyctrlleft},
    {scanright, keyright, keyctrlright},
    {scanpgup, keypgup, keyctrlpgup},
    {scanpgdn, keypgdn, keyctrlpgdn},
    {scanhome, keyhome, keyctrlhome},
    {scanend, keyend, keyctrlend},
    {scaninsert, keyins, 0},
    {scandelete, keydel, 0},
};

static int cursorcode(unsigned scancode, bool extended, uint8_t modifiers) {
    if (!extended && (modifiers & modnumlock) && !(modifiers & modshiftkey)) {
        return nokey;  // the keypad types its digits
    }
    for (const cursorkey& key : cursorkeys) {
        if (key.scancode != scancode) {
            continue;
        }
        if (modifiers & modaltkey) {
            return nokey;
        }
        if (modifiers & modctrlkey) {
            return key.ctrlcode ? keyextended + key.ctrlcode : nokey;
        }
        return keyextended + key.code;
    }
    return nokey;
}

int scancodekey(unsigned scancode, bool extended, uint8_t modifiers, char letter) {
    if (scancode >= scanf1 && scancode <= scanf10) {
        return functionkey(int(scancode - scanf1), modifiers);
    }
    switch (scancode) {
        case scanescape:
            return keyesc;
        case scanenter:
            return (modifiers & modctrlkey) ? keyctrlenter : keyenter;
        case scanbackspace:
            return (modifiers & modctrlkey) ? keyctrlbackspace : keybackspace;
        case scantab:
            return (modifiers & modshiftkey) ? keyextended + keyshifttab : keytab;
        default:
            break;
    }
    int code = cursorcode(scancode, extended, modifiers);
    if (code != nokey) {
        return code;
    }
    if ((modifiers & modctrlkey) && !(modifiers & modaltkey)) {
        if ((scancode == scanpause && extended) || scancode == scancancel || letter == 'C') {
            return keyquit;
        }
        if (letter >= 'A' && letter <= 'Z') {
            return letter - 'A' + 1;
        }
    }
    return nokey;
}
