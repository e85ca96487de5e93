// The key map: SDL's key events as the codes of the PC keyboard.

#include <SDL.h>

#include <cstdint>
#include <deque>

#include "device/backend.h"
#include "device/text/cp437.h"
#include "device/window/parts.h"

// Keys. Function keys and the cursor block are read by their position (scancode), the same
// in every layout; characters come from text input, as the user's layout types them.

static int functionkey(int index, Uint16 mod) {
    if (mod & KMOD_ALT) {
        return keyextended + 104 + index;
    }
    if (mod & KMOD_CTRL) {
        return keyextended + 94 + index;
    }
    if (mod & KMOD_SHIFT) {
        return keyextended + 84 + index;
    }
    return keyextended + 59 + index;
}

struct cursorkey {
    SDL_Scancode scancode;
    SDL_Scancode keypad;  // the same key on the keypad, with Num Lock off
    int code;
    int ctrlcode;  // 0: the PC keyboard gives nothing for it with Ctrl
};

static const cursorkey cursorkeys[] = {
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 72, 0},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 80, 0},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, 75, 115},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 77, 116},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, 73, 132},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, 81, 118},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, 71, 119},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, 79, 117},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, 82, 0},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, 83, 0},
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
            return 27;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return (mod & KMOD_CTRL) ? 10 : 13;
        case SDL_SCANCODE_BACKSPACE:
            return (mod & KMOD_CTRL) ? 127 : 8;
        case SDL_SCANCODE_TAB:
            return (mod & KMOD_SHIFT) ? keyextended + 15 : 9;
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

static uint32_t nextcodepoint(const unsigned char*& text) {
    uint32_t first = *text++;
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    uint32_t codepoint = extra == 0 ? first : first & (0x3F >> extra);
    for (int i = 0; i < extra && (*text & 0xC0) == 0x80; ++i) {
        codepoint = (codepoint << 6) | (*text++ & 0x3F);
    }
    return codepoint;
}

// The characters of a text input as keys: their code-page-437 codes, those that code page
// 437 lacks left out.
void textkeys(const char* text, std::deque<int>* keys) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    while (*at != 0) {
        int code = cp437code(nextcodepoint(at));
        if (code >= 0) {
            keys->push_back(code);
        }
    }
}
