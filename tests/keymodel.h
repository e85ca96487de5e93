#pragma once

#include <cstdint>

#include "device/keys/keycodes.h"
#include "device/keys/pckeyboard.h"

// Whether the PC keyboard's rule gives this code for some named key with exactly these
// modifiers held (pcshift, pcctrl, pcalt): what a backend's key table test asks of every
// code the backend gives, so that a backend cannot give a code the rule would not.
inline bool modelgives(int code, uint8_t modifiers, pckeyboard keyboard) {
    for (int name = 0; name < pcnamecount; name++) {
        if (code != nokey && pckeypress(pcname(name), modifiers, keyboard) == code) {
            return true;
        }
    }
    return false;
}

// The same with any modifiers, for a backend that cannot say which were held.
inline bool modelgivesatall(int code, pckeyboard keyboard) {
    for (uint8_t modifiers = 0; modifiers <= (pcshift | pcctrl | pcalt); modifiers++) {
        if (modelgives(code, modifiers, keyboard)) {
            return true;
        }
    }
    return false;
}
