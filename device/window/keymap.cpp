// The key map: SDL's key events as the codes of the PC keyboard.

#include "device/window/keymap.h"

#include <SDL.h>

#include <cstdint>
#include <deque>

#include "device/contract/backend.h"
#include "device/keys/pckeys.h"
#include "device/text/cp437.h"
#include "device/text/utf8.h"

// Keys. Function keys and the cursor block are read by their position (scancode), the same
// in every layout; characters come from text input, as the user's layout types them.

static int functionkey(int index, Uint16 mod) {
    if (mod & KMOD_ALT) {
        return keyextended + keyaltf1 + index;
    }
    if (mod & KMOD_CTRL) {
        return keyextended + keyctrlf1 + index;
    }
    if (mod & KMOD_SHIFT) {
        return keyextended + keyshiftf1 + index;
    }
    return keyextended + keyf1 + index;
}

struct cursorkey {
    SDL_Scancode scancode;
    SDL_Scancode keypad;  // the same key on the keypad, with Num Lock off
    int code;
    int ctrlcode;  // 0: the PC keyboard gives nothing for it with Ctrl
};

static const cursorkey cursorkeys[] = {
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, keyup, 0},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, keydown, 0},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, keyleft, keyctrlleft},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, keyright, keyctrlright},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, keypgup, keyctrlpgup},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, keypgdn, keyctrlpgdn},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, keyhome, keyctrlhome},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, keyend, keyctrlend},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, keyins, 0},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, keydel, 0},
};

static int cursorcode(SDL_Scancode scancode, Uint16 mod) {
    for (const cursorkey& key : cursorkeys) {
        bool keypad = key.keypad == scancode && !(mod & KMOD_NUM);
        if (key.scancode != scancode && !keypad) {
            continue;
        }
        if (mod & KMOD_ALT) {
            return nokey;
        }
        if (mod & KMOD_CTRL) {
            return key.ctrlcode ? keyextended + key.ctrlcode : nokey;
        }
        return keyextended + key.code;
    }
    return nokey;
}

// Ctrl with a letter gives the control character, as on the PC; Ctrl-C and Ctrl-Break end
// the program as Esc does, since the user means to stop it.
static int controlcode(SDL_Keycode sym, SDL_Scancode scancode) {
    if (scancode == SDL_SCANCODE_PAUSE || sym == SDLK_c) {
        return keyquit;
    }
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return static_cast<int>(sym - SDLK_a) + 1;
    }
    return nokey;
}

int keydowncode(const SDL_Keysym& key) {
    Uint16 mod = key.mod;
    SDL_Scancode scancode = key.scancode;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
        return functionkey(scancode - SDL_SCANCODE_F1, mod);
    }
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE:
            return keyesc;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return (mod & KMOD_CTRL) ? keyctrlenter : keyenter;
        case SDL_SCANCODE_BACKSPACE:
            return (mod & KMOD_CTRL) ? keyctrlbackspace : keybackspace;
        case SDL_SCANCODE_TAB:
            return (mod & KMOD_SHIFT) ? keyextended + keyshifttab : keytab;
        default:
            break;
    }
    int code = cursorcode(scancode, mod);
    if (code != nokey) {
        return code;
    }
    if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT)) {
        return controlcode(key.sym, scancode);
    }
    return nokey;
}

// The characters of a text input as keys: their code-page-437 codes, those that code page
// 437 lacks left out.
void textkeys(const char* text, std::deque<int>* keys) {
    utf8decoder decoder = {0, 0};
    for (const char* at = text; *at != 0; ++at) {
        int character = utf8decodebyte(&decoder, static_cast<uint8_t>(*at));
        if (character == utf8interrupted) {
            character = utf8decodebyte(&decoder, static_cast<uint8_t>(*at));
        }
        int code = character >= 0 ? cp437code(uint32_t(character)) : -1;
        if (code >= 0) {
            keys->push_back(code);
        }
    }
}
