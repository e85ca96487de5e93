#include "device/win32/consolekeys.h"

#include <windows.h>

#include <cstdio>
#include <string>

static int modifiernumber(uint32_t controls) {
    bool shift = controls & SHIFT_PRESSED;
    bool alt = controls & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    bool ctrl = controls & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    return 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
}

// CSI [1;m] final, or CSI n[;m] ~ for the keys numbered with a tilde.
static std::string csi(int number, int modifiers, char final) {
    char text[32];
    if (final == '~') {
        if (modifiers > 1) {
            std::snprintf(text, sizeof text, "\x1b[%d;%d~", number, modifiers);
        } else {
            std::snprintf(text, sizeof text, "\x1b[%d~", number);
        }
    } else if (modifiers > 1) {
        std::snprintf(text, sizeof text, "\x1b[1;%d%c", modifiers, final);
    } else {
        std::snprintf(text, sizeof text, "\x1b[%c", final);
    }
    return text;
}

static std::string kitty(int code, int modifiers) {
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[%d;%du", code, modifiers);
    return text;
}

static void appendutf8(uint32_t character, std::string* bytes) {
    if (character < 0x80) {
        *bytes += char(character);
    } else if (character < 0x800) {
        *bytes += char(0xC0 | (character >> 6));
        *bytes += char(0x80 | (character & 0x3F));
    } else {
        *bytes += char(0xE0 | (character >> 12));
        *bytes += char(0x80 | ((character >> 6) & 0x3F));
        *bytes += char(0x80 | (character & 0x3F));
    }
}

struct namedkey {
    uint16_t virtualkey;
    int number;  // the tilde number, or 0 for a letter form
    char final;
};

static const namedkey namedkeys[] = {
    {VK_UP, 0, 'A'},    {VK_DOWN, 0, 'B'}, {VK_RIGHT, 0, 'C'},  {VK_LEFT, 0, 'D'},
    {VK_HOME, 0, 'H'},  {VK_END, 0, 'F'},  {VK_INSERT, 2, '~'}, {VK_DELETE, 3, '~'},
    {VK_PRIOR, 5, '~'}, {VK_NEXT, 6, '~'}, {VK_F5, 15, '~'},    {VK_F6, 17, '~'},
    {VK_F7, 18, '~'},   {VK_F8, 19, '~'},  {VK_F9, 20, '~'},    {VK_F10, 21, '~'},
    {VK_F11, 23, '~'},  {VK_F12, 24, '~'},
};

void appendconsolekey(uint16_t virtualkey, uint16_t character, uint32_t controls,
                      std::string* bytes) {
    int modifiers = modifiernumber(controls);
    bool ctrl = controls & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    bool alt = controls & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    switch (virtualkey) {
        case VK_ESCAPE:
            *bytes += kitty(27, modifiers);
            return;
        case VK_RETURN:
            *bytes += ctrl ? kitty(13, modifiers) : std::string("\r");
            return;
        case VK_BACK:
            *bytes += kitty(127, modifiers);  // a plain DEL byte would be Ctrl-Backspace's code
            return;
        case VK_TAB:
            *bytes += (controls & SHIFT_PRESSED) ? std::string("\x1b[Z") : std::string("\t");
            return;
        case VK_F1:
        case VK_F2:
        case VK_F3:
        case VK_F4: {
            char final = char('P' + (virtualkey - VK_F1));
            *bytes += modifiers > 1 ? csi(1, modifiers, final) : std::string("\x1bO") + final;
            return;
        }
        default:
            break;
    }
    for (const namedkey& key : namedkeys) {
        if (key.virtualkey == virtualkey) {
            *bytes += csi(key.number, modifiers, key.final);
            return;
        }
    }
    // Surrogates (characters beyond the first plane) have no code-page-437 code: left out.
    if (character == 0 || (character >= 0xD800 && character < 0xE000)) {
        return;
    }
    // AltGr is Ctrl and Alt together: what it types is a plain character.
    if (alt && !ctrl) {
        *bytes += '\x1b';
    }
    appendutf8(character, bytes);
}
