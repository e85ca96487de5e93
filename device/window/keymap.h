#pragma once

#include <SDL.h>

#include <deque>

#include "device/keys/keycodes.h"

// A key pressed, in the readkey() encoding, keyquit, or nokey.
int keydowncode(const SDL_Keysym& key);
// The characters of a text input, as keys.
void textkeys(const char* text, std::deque<int>* keys);
