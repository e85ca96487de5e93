/*
 * Takes SDL's mouse, wheel and touch events, turns their places into screen pixels and feeds them
 * to the pointer translator, which holds the state of what is pressed. Mouse and finger places
 * meet in one conversion, which asks SDL for the window's size each time, so a resize needs no
 * handling here. After each mouse button or motion event, and when new markers arrive, the
 * translator is asked which cursor fits the place. The struct must be started before events are
 * passed in, and stopped to free its cursors.
 */
#include "device/window/pointing.h"

#include <SDL.h>

#include <initializer_list>

#include "device/contract/windowplace.h"
#include "device/keys/pointer.h"

// SDL gives touches twice, as fingers and as a mouse of its own (SDL_TOUCH_MOUSEID): only
// the fingers count, so that two fingers are a pinch and one finger is not also a mouse.
static const int64_t mousepointer = -1;

// The two cursors belong to the struct until stopwindowpointer() frees them, so a second start
// without a stop would leak them. One that SDL can't create stays null, and showcursor() then
// gives the default arrow in its stead.
void startwindowpointer(windowpointer* pointer, SDL_Window* window, int16_t width, int16_t height) {
    startpointer(&pointer->translator, width, height);
    pointer->window = window;
    pointer->width = width;
    pointer->height = height;
    pointer->hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    pointer->updown = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
    pointer->shown = nullptr;
}

// The default cursor is set first, so that neither of ours is on show when it is freed. Resetting
// the struct leaves null pointers, so a repeated stop frees nothing twice.
void stopwindowpointer(windowpointer* pointer) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (SDL_Cursor* cursor : {pointer->hand, pointer->updown}) {
        if (cursor != nullptr) {
            SDL_FreeCursor(cursor);
        }
    }
    *pointer = windowpointer();
}

// A place in the window, in the window's units (on a high-DPI display not its pixels, in
// which the picture is placed), as the screen pixel it shows there.
static void toscreen(const windowpointer* pointer, int windowx, int windowy, int* x, int* y) {
    int windowwidth = 0, windowheight = 0, pixelwidth = 0, pixelheight = 0;
    SDL_GetWindowSize(pointer->window, &windowwidth, &windowheight);
    SDL_GetWindowSizeInPixels(pointer->window, &pixelwidth, &pixelheight);
    // In a window 800 units wide with 1600 pixels, unit 100 becomes pixel 200. The product is
    // taken in 64 bits so that it can't overflow, and a window of size zero skips the division.
    if (windowwidth > 0 && windowheight > 0) {
        windowx = static_cast<int>(int64_t(windowx) * pixelwidth / windowwidth);
        windowy = static_cast<int>(int64_t(windowy) * pixelheight / windowheight);
    }
    pictureplace place =
        windowpictureplace(pixelwidth, pixelheight, pointer->width, pointer->height);
    *x = screenpixelof(windowx, place.x, place.width, pointer->width);
    *y = screenpixelof(windowy, place.y, place.height, pointer->height);
}

// A finger's place comes as a share of the window's width or height; one that is no number,
// or far outside, is taken as just outside the window.
static int windowpixelofshare(float share, int size) {
    // Written as a negated range because every comparison with NaN is false, so NaN also lands
    // here. The bounds keep the product small enough for the cast to int: a share of 0.5 in 800
    // units gives 400, one of 5 gives -1.
    if (!(share >= -1.0f && share <= 2.0f)) {
        return -1;
    }
    return static_cast<int>(share * float(size));
}

// The shares are multiplied by the size in window units, not pixels, because toscreen() does the
// high-DPI scaling itself; pixels here would be scaled twice.
static void fingertoscreen(const windowpointer* pointer, float sharex, float sharey, int* x,
                           int* y) {
    int windowwidth = 0, windowheight = 0;
    SDL_GetWindowSize(pointer->window, &windowwidth, &windowheight);
    toscreen(pointer, windowpixelofshare(sharex, windowwidth),
             windowpixelofshare(sharey, windowheight), x, y);
}

static void showcursor(windowpointer* pointer, SDL_Cursor* cursor) {
    // SDL is called only when the cursor changes, though this runs on every mouse motion.
    if (cursor != pointer->shown) {
        SDL_SetCursor(cursor != nullptr ? cursor : SDL_GetDefaultCursor());
        pointer->shown = cursor;
    }
}

// Call it after the translator has taken the event or the markers, so that the choice rests on the
// state they leave behind.
static void followcursor(windowpointer* pointer, int x, int y) {
    switch (pointercursorat(&pointer->translator, x, y)) {
        case cursorupdown:
            showcursor(pointer, pointer->updown);
            break;
        case cursorhand:
            showcursor(pointer, pointer->hand);
            break;
        case cursorarrow:
            showcursor(pointer, nullptr);
            break;
    }
}

static void mousebutton(windowpointer* pointer, const SDL_MouseButtonEvent& button) {
    // Every mouse button shares the one pointer id; only the left is marked primary, and the
    // others still reach the translator.
    pointerevent event = {.action = button.type == SDL_MOUSEBUTTONDOWN ? pointerdown : pointerup,
                          .id = mousepointer,
                          .primary = button.button == SDL_BUTTON_LEFT};
    toscreen(pointer, button.x, button.y, &event.x, &event.y);
    pointerinput(&pointer->translator, event);
    followcursor(pointer, event.x, event.y);
}

static void mousemotion(windowpointer* pointer, const SDL_MouseMotionEvent& motion) {
    pointerevent event = {.action = pointermove, .id = mousepointer};
    toscreen(pointer, motion.x, motion.y, &event.x, &event.y);
    pointerinput(&pointer->translator, event);
    followcursor(pointer, event.x, event.y);
}

// A notch up, away from the user, brings the picture nearer, unless the desktop turns the
// wheel round ("natural" scrolling), which SDL says.
static void mousewheel(windowpointer* pointer, const SDL_MouseWheelEvent& wheel) {
    // A flipped wheel reports the opposite sign, so y = -1 with the flipped direction counts as
    // one notch up. The event carries no place.
    int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    pointerinput(&pointer->translator, {.action = pointerwheel, .notches = notches});
}

// Each finger goes in under SDL's own id for it, which stays the same from down to up, so the
// translator can tell two fingers apart. Unlike the mouse, a finger sets a reach and leaves the
// cursor alone.
static void finger(windowpointer* pointer, const SDL_TouchFingerEvent& touch) {
    pointerevent event = {.action = touch.type == SDL_FINGERDOWN ? pointerdown
                                    : touch.type == SDL_FINGERUP ? pointerup
                                                                 : pointermove,
                          .id = static_cast<int64_t>(touch.fingerId),
                          .reachx = pointerfingerreach,
                          .reachy = pointerfingerreach};
    fingertoscreen(pointer, touch.x, touch.y, &event.x, &event.y);
    pointerinput(&pointer->translator, event);
}

// Mouse events that SDL makes from touches are dropped but still return true, so the caller
// doesn't take them for something else.
bool windowpointerevent(windowpointer* pointer, const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID) {
                mousebutton(pointer, event.button);
            }
            return true;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID) {
                mousemotion(pointer, event.motion);
            }
            return true;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which != SDL_TOUCH_MOUSEID) {
                mousewheel(pointer, event.wheel);
            }
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(pointer, event.tfinger);
            return true;
        case SDL_WINDOWEVENT:
            // A button or finger let go while another window has the focus may never be reported
            // here, so whatever is down is cancelled now.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                pointerinput(&pointer->translator, {.action = pointercancel});
            }
            return false;
        default:
            return false;
    }
}

// Only looks at the event and changes no state. One touch counts once, by its finger event, since
// the mouse press SDL makes from it is left out.
bool windowpointerpress(const SDL_Event& event) {
    return (event.type == SDL_MOUSEBUTTONDOWN && event.button.which != SDL_TOUCH_MOUSEID) ||
           event.type == SDL_FINGERDOWN;
}

void windowpointertargets(windowpointer* pointer, const pointermarkers& markers) {
    // The markers go in first, since the cursor is chosen by them. A marker can move under a
    // resting mouse, which sends no motion event, so the mouse's last place is asked of SDL; it
    // comes in window units, as in the events.
    setpointermarkers(&pointer->translator, markers);
    int windowx = 0, windowy = 0, x = 0, y = 0;
    SDL_GetMouseState(&windowx, &windowy);
    toscreen(pointer, windowx, windowy, &x, &y);
    followcursor(pointer, x, y);
}
