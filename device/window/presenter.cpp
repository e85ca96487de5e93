// The two ways of the window's picture to the display. The X11 window surface is the fast
// one where it exists: SDL's own texture behind it would cost milliseconds per frame where
// the GPU is emulated in software, and scales nothing here. Wayland has no window surface
// of its own without that texture, so there the renderer's streaming texture is ours.

#include "device/window/presenter.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

void drawablesize(SDL_Window* window, int* width, int* height) {
    SDL_GetWindowSizeInPixels(window, width, height);
}

static bool x11driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

// A surface of ours, as the display's, to draw in when the display's is not 32-bit or when
// a renderer takes the frame; made again when the drawable changes size.
static SDL_Surface* stagingsurface(windowpresenter* presenter, int width, int height) {
    SDL_Surface* staging = presenter->staging;
    if (staging != nullptr && staging->w == width && staging->h == height) {
        return staging;
    }
    if (staging != nullptr) {
        SDL_FreeSurface(staging);
    }
    presenter->staging =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    return presenter->staging;
}

static bool startrenderer(windowpresenter* presenter, std::string* failure) {
    presenter->renderer = SDL_CreateRenderer(presenter->window, -1, 0);
    if (presenter->renderer == nullptr) {
        *failure = std::string("the window gets no surface to draw on (") + SDL_GetError() + ")";
        return false;
    }
    return true;
}

bool startpresenter(windowpresenter* presenter, SDL_Window* window, std::string* failure) {
    *presenter = windowpresenter();
    presenter->window = window;
    if (x11driver() && SDL_GetWindowSurface(window) != nullptr) {
        return true;
    }
    return startrenderer(presenter, failure);
}

void stoppresenter(windowpresenter* presenter) {
    if (presenter->texture != nullptr) {
        SDL_DestroyTexture(presenter->texture);
    }
    if (presenter->renderer != nullptr) {
        SDL_DestroyRenderer(presenter->renderer);
    }
    if (presenter->staging != nullptr) {
        SDL_FreeSurface(presenter->staging);
    }
    *presenter = windowpresenter();
}

// The texture at the drawable's size, made again (*made) when it changes.
static SDL_Texture* streamingtexture(windowpresenter* presenter, int width, int height,
                                     bool* made) {
    int texturewidth = 0, textureheight = 0;
    *made = false;
    if (presenter->texture != nullptr &&
        SDL_QueryTexture(presenter->texture, nullptr, nullptr, &texturewidth, &textureheight) ==
            0 &&
        texturewidth == width && textureheight == height) {
        return presenter->texture;
    }
    if (presenter->texture != nullptr) {
        SDL_DestroyTexture(presenter->texture);
    }
    presenter->texture = SDL_CreateTexture(presenter->renderer, SDL_PIXELFORMAT_RGB888,
                                           SDL_TEXTUREACCESS_STREAMING, width, height);
    *made = true;
    return presenter->texture;
}

SDL_Surface* presentersurface(windowpresenter* presenter) {
    if (presenter->renderer != nullptr) {
        int width = 0, height = 0;
        if (SDL_GetRendererOutputSize(presenter->renderer, &width, &height) != 0 || width < 1 ||
            height < 1) {
            return nullptr;
        }
        return stagingsurface(presenter, width, height);
    }
    SDL_Surface* surface = SDL_GetWindowSurface(presenter->window);
    if (surface == nullptr || surface->format->BytesPerPixel == 4) {
        return surface;
    }
    return stagingsurface(presenter, surface->w, surface->h);
}

static void presenttexture(windowpresenter* presenter, const std::vector<SDL_Rect>& rects) {
    SDL_Surface* staging = presenter->staging;
    bool fresh = false;
    SDL_Texture* texture = streamingtexture(presenter, staging->w, staging->h, &fresh);
    if (texture == nullptr) {
        return;
    }
    std::vector<SDL_Rect> sent = rects;
    if (sent.empty() || fresh) {
        sent.assign(1, SDL_Rect{0, 0, staging->w, staging->h});
    }
    for (const SDL_Rect& rect : sent) {
        const uint8_t* pixels = static_cast<const uint8_t*>(staging->pixels) +
                                static_cast<size_t>(rect.y) * staging->pitch + rect.x * 4;
        SDL_UpdateTexture(texture, &rect, pixels, staging->pitch);
    }
    // The texture is the drawable's size: copied one to one, nothing is scaled.
    SDL_RenderCopy(presenter->renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(presenter->renderer);
}

void presentrects(windowpresenter* presenter, const std::vector<SDL_Rect>& rects) {
    if (presenter->renderer != nullptr) {
        if (presenter->staging != nullptr) {
            presenttexture(presenter, rects);
        }
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(presenter->window);
    if (surface == nullptr) {
        return;
    }
    if (surface->format->BytesPerPixel != 4 && presenter->staging != nullptr) {
        SDL_BlitSurface(presenter->staging, nullptr, surface, nullptr);
        SDL_UpdateWindowSurface(presenter->window);
        return;
    }
    if (rects.empty()) {
        SDL_UpdateWindowSurface(presenter->window);
    } else {
        SDL_UpdateWindowSurfaceRects(presenter->window, rects.data(),
                                     static_cast<int>(rects.size()));
    }
}
