// The key map: SDL's key events as the codes of the PC keyboard.

#include "device/window/keymap.h"

#include <SDL.h>

#include <cstdint>
#include <deque>

#include "device/contract/backend.h"
#include "device/keys/pckeyboard.h"
#include "device/keys/pckeys.h"
#include "device/text/cp437.h"
#include "device/text/utf8.h"

// Keys. Function keys and the cursor block are read by their position (scancode), the same
// in every layout, and named to the PC keyboard's rule (device/keys/pckeyboard.h), which
// gives their codes; characters come from text input, as the user's layout types them.

struct namedscancode {
    SDL_Scancode scancode;
    SDL_Scancode keypad;  // the same key on the keypad, with Num Lock off
    pcname name;
};

static const namedscancode namedscancodes[] = {
    {SDL_SCANCODE_F1, SDL_SCANCODE_UNKNOWN, pcf1},
    {SDL_SCANCODE_F2, SDL_SCANCODE_UNKNOWN, pcname(pcf1 + 1)},
    {SDL_SCANCODE_F3, SDL_SCANCODE_UNKNOWN, pcname(pcf1 + 2)},
    {SDL_SCANCODE_F4, SDL_SCANCODE_UNKNOWN, pcname(pcf1 + 3)},
    {SDL_SCANCODE_F5, SDL_SCANCODE_UNKNOWN, pcname(pcf1 + 4)},
    {SDL_SCANCODE_F6, SDL_SCANCODE_UNKNOWN, pcname(pcf1 + 5)},
    {SDL_SCANCODE_F7, SDL_SCANCODE_UNKNOWN, pcname(pcf1 + 6)},
    {SDL_SCANCODE_F8, SDL_SCANCODE_UNKNOWN, pcname(pcf1 + 7)},
    {SDL_SCANCODE_F9, SDL_SCANCODE_UNKNOWN, pcname(pcf1 + 8)},
    {SDL_SCANCODE_F10, SDL_SCANCODE_UNKNOWN, pcname(pcf1 + 9)},
    {SDL_SCANCODE_F12, SDL_SCANCODE_UNKNOWN, pcname(pcf1 + 11)},  // F11 is the window's
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, pcup},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, pcdown},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, pcleft},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, pcright},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, pcpgup},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, pcpgdn},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, pchome},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, pcend},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, pcins},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, pcdel},
    {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UNKNOWN, pcesc},
    {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, pcenter},
    {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_UNKNOWN, pcbackspace},
    {SDL_SCANCODE_TAB, SDL_SCANCODE_UNKNOWN, pctab},
};

static uint8_t pcmodifiers(Uint16 mod) {
    return ((mod & KMOD_SHIFT) ? pcshift : 0) | ((mod & KMOD_CTRL) ? pcctrl : 0) |
           ((mod & KMOD_ALT) ? pcalt : 0);
}

// The keypad's Enter is Enter with Num Lock on or off; its other keys are cursor keys only
// with Num Lock off, and type their digits with it on.
static bool named(const namedscancode& key, SDL_Scancode scancode, Uint16 mod) {
    bool keypad = key.keypad != SDL_SCANCODE_UNKNOWN && key.keypad == scancode &&
                  (key.name == pcenter || !(mod & KMOD_NUM));
    return key.scancode == scancode || keypad;
}

// Ctrl with a letter gives the control character, as on the PC; Ctrl-C and Ctrl-Break end
// the program as Esc does, since the user means to stop it.
static int controlcode(SDL_Keycode sym, SDL_Scancode scancode) {
    if (scancode == SDL_SCANCODE_PAUSE || sym == SDLK_c) {
        return keyquit;
    }
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return pccontrolcode(int(sym - SDLK_a) + 'a');
    }
    return nokey;
}

int keydowncode(const SDL_Keysym& key) {
    for (const namedscancode& row : namedscancodes) {
        if (named(row, key.scancode, key.mod)) {
            return pckeypress(row.name, pcmodifiers(key.mod), pckeyboardfirst);
        }
    }
    if ((key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT)) {
        return controlcode(key.sym, key.scancode);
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
