#pragma once

#include <SDL.h>

#include <cstdint>

#include "device/keys/pointer.h"

// The window's mouse, wheel and touch screen, in the screen's pixels through the window's
// layout, turned into keys by the pointer translator (keys/pointer.h); and the cursor, a hand
// over a control point's marker and an up-and-down arrow while one is dragged.

struct windowpointer {
    pointerstate translator;
    SDL_Window* window = nullptr;
    int16_t width = 0, height = 0;  // the screen's
    SDL_Cursor* hand = nullptr;
    SDL_Cursor* updown = nullptr;
    SDL_Cursor* shown = nullptr;  // null: the default arrow
};

void startwindowpointer(windowpointer* pointer, SDL_Window* window, int16_t width, int16_t height);
void stopwindowpointer(windowpointer* pointer);
// Takes the event when it is the pointer's (true); a lost focus ends what is down, and the
// event is still the window's.
bool windowpointerevent(windowpointer* pointer, const SDL_Event& event);
// An event that presses a button or puts a finger down.
bool windowpointerpress(const SDL_Event& event);
// The markers of the frame now on show; the cursor follows them.
void windowpointertargets(windowpointer* pointer, const pointermarkers& markers);
