#include "device/gdi/keymap.h"

#include "device/keys/keycodes.h"
#include "device/keys/pckeyboard.h"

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

struct namedscancode {
    unsigned scancode;
    pcname name;
};

// The keys of the PC keyboard's rule (device/keys/pckeyboard.h), which gives their codes. The
// cursor block (extended) and the keypad with Num Lock off share their scan codes.
static const namedscancode namedscancodes[] = {
    {scanescape, pcesc},  {scanenter, pcenter}, {scanbackspace, pcbackspace}, {scantab, pctab},
    {scanhome, pchome},   {scanup, pcup},       {scanpgup, pcpgup},           {scanleft, pcleft},
    {scanright, pcright}, {scanend, pcend},     {scandown, pcdown},           {scanpgdn, pcpgdn},
    {scaninsert, pcins},  {scandelete, pcdel},
};

static uint8_t pcmodifiers(uint8_t modifiers) {
    return ((modifiers & modshiftkey) ? pcshift : 0) | ((modifiers & modctrlkey) ? pcctrl : 0) |
           ((modifiers & modaltkey) ? pcalt : 0);
}

// The keypad types its digits with Num Lock on, and its cursor keys with Shift held.
static bool keypaddigit(const namedscancode& key, bool extended, uint8_t modifiers) {
    bool cursorkey = key.name >= pchome && key.name <= pcdel;
    return cursorkey && !extended && (modifiers & modnumlock) && !(modifiers & modshiftkey);
}

static int namedkey(unsigned scancode, bool extended, uint8_t modifiers) {
    if (scancode >= scanf1 && scancode <= scanf10) {
        return pckeypress(pcname(pcf1 + (scancode - scanf1)), pcmodifiers(modifiers),
                          pckeyboardfirst);
    }
    for (const namedscancode& key : namedscancodes) {
        if (key.scancode == scancode) {
            return keypaddigit(key, extended, modifiers)
                       ? nokey
                       : pckeypress(key.name, pcmodifiers(modifiers), pckeyboardfirst);
        }
    }
    return nokey;
}

int scancodekey(unsigned scancode, bool extended, uint8_t modifiers, char letter) {
    int code = namedkey(scancode, extended, modifiers);
    if (code != nokey) {
        return code;
    }
    if ((modifiers & modctrlkey) && !(modifiers & modaltkey)) {
        if ((scancode == scanpause && extended) || scancode == scancancel || letter == 'C') {
            return keyquit;
        }
        if (letter >= 'A' && letter <= 'Z') {
            return pccontrolcode(letter);
        }
    }
    return nokey;
}
