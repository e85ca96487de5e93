#pragma once

#include <SDL.h>

#include <string>
#include <vector>

// Where the window's picture is drawn and how it reaches the display. On X11 the window's
// own surface, sent as it is (shared memory); where the video driver gives a window no
// surface of its own (Wayland), a streaming texture of an SDL renderer, filled from a
// surface of ours. Either way the surface is in the drawable's physical pixels, so that a
// high-DPI display gets the picture at its own resolution.
struct windowpresenter {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // null on the window-surface path
    SDL_Texture* texture = nullptr;
    SDL_Surface* staging = nullptr;  // drawn here when the display takes no 32-bit surface
};

// Chooses the path for the window: false, with the reason, when neither gives a surface.
bool startpresenter(windowpresenter* presenter, SDL_Window* window, std::string* failure);
void stoppresenter(windowpresenter* presenter);
// The 32-bit surface to draw the next frame into, at the drawable's size; null when there is
// none. A different surface, or one of another size, than last time is to be drawn whole.
SDL_Surface* presentersurface(windowpresenter* presenter);
// Sends the surface's rectangles given (all of it when none) to the display.
void presentrects(windowpresenter* presenter, const std::vector<SDL_Rect>& rects);
// The drawable's size in physical pixels.
void drawablesize(SDL_Window* window, int* width, int* height);
