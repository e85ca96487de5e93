/*
 * Turns one window message into at most one pointer event. gdipointerevent deals with the wheel
 * and the cancelling messages first, then offers the rest to the mouse translation and, if that
 * declines, to the touch one. Both of these send their positions through gdiscreenpixel, which
 * expects client coordinates. The only thing remembered between calls is the wheel's remainder,
 * which the caller owns and hands in each time. The two predicates at the end look at the message
 * number alone and need no event.
 */
#include "device/gdi/pointermap.h"

#include <windows.h>
#include <windowsx.h>

#include "device/contract/windowplace.h"
#include "device/keys/pointer.h"

// The layout is computed from the sizes in place on every call, so a resized window needs no reset
// here, only a fresh place.
void gdiscreenpixel(const gdipointerplace& place, int clientx, int clienty, int* x, int* y) {
    pictureplace picture =
        windowpictureplace(place.clientwidth, place.clientheight, place.width, place.height);
    *x = screenpixelof(clientx, picture.x, picture.width, place.width);
    *y = screenpixelof(clienty, picture.y, picture.height, place.height);
}

static void toscreen(const gdipointerplace& place, int clientx, int clienty, pointerevent* event) {
    gdiscreenpixel(place, clientx, clienty, &event->x, &event->y);
}

// Mouse messages give the place in the client area (negative, or past it, while captured).
static bool mouseevent(const gdipointerplace& place, UINT message, LPARAM lparam,
                       pointerevent* event) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            *event = {.action = pointerdown, .id = gdimousepointer};
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            *event = {.action = pointerup, .id = gdimousepointer};
            break;
        case WM_MOUSEMOVE:
            *event = {.action = pointermove, .id = gdimousepointer};
            break;
        default:
            return false;
    }
    // A move counts as primary too: only the right and middle buttons' messages are ruled out.
    event->primary = message != WM_RBUTTONDOWN && message != WM_RBUTTONUP &&
                     message != WM_MBUTTONDOWN && message != WM_MBUTTONUP;
    // These macros keep the sign, which LOWORD would lose: a drag to 5 pixels left of the client
    // area gives -5, not 65531.
    toscreen(place, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), event);
    return true;
}

// Pointer messages give the place on the desktop.
static bool touchevent(const gdipointerplace& place, UINT message, WPARAM wparam, LPARAM lparam,
                       pointerevent* event) {
    pointeraction action = pointermove;
    switch (message) {
        case WM_POINTERDOWN:
            action = pointerdown;
            break;
        case WM_POINTERUPDATE:
            action = pointermove;
            break;
        case WM_POINTERUP:
            action = pointerup;
            break;
        default:
            return false;
    }
    // Tested after the switch so that it overrides the message's own action: a cancelled
    // WM_POINTERUP becomes a cancel, not a release.
    if (IS_POINTER_CANCELED_WPARAM(wparam)) {
        action = pointercancel;  // the touch was taken for something else: nothing it did counts
    }
    *event = {.action = action,
              .id = GET_POINTERID_WPARAM(wparam),
              .reachx = pointerfingerreach,
              .reachy = pointerfingerreach};
    // With the client area's left edge at 500 on the desktop, a contact at 700 is at client x 200.
    toscreen(place, GET_X_LPARAM(lparam) - place.clientleft, GET_Y_LPARAM(lparam) - place.clienttop,
             event);
    return true;
}

// A notch is WHEEL_DELTA; a finer wheel or a touchpad sends parts of one, which add up. A
// turn the other way starts afresh, so that a notch back always undoes a notch.
static bool wheelevent(int* wheelrest, WPARAM wparam, pointerevent* event) {
    int delta = GET_WHEEL_DELTA_WPARAM(wparam);
    if ((*wheelrest < 0 && delta > 0) || (*wheelrest > 0 && delta < 0)) {
        *wheelrest = 0;
    }
    // Division and remainder both truncate toward zero, so the rest keeps the turn's sign. With
    // WHEEL_DELTA 120, a rest of 50 and a delta of 80 make 130: one notch, rest 10. A delta of
    // -120 then drops the 10 and gives exactly one notch back.
    int turned = *wheelrest + delta;
    *wheelrest = turned % WHEEL_DELTA;
    if (turned / WHEEL_DELTA == 0) {
        return false;
    }
    *event = {.action = pointerwheel, .notches = turned / WHEEL_DELTA};
    return true;
}

bool gdipointerevent(const gdipointerplace& place, int* wheelrest, UINT message, WPARAM wparam,
                     LPARAM lparam, pointerevent* event) {
    switch (message) {
        case WM_MOUSEWHEEL:
            return wheelevent(wheelrest, wparam, event);
        case WM_KILLFOCUS:
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
        case WM_POINTERCAPTURECHANGED:
            *event = {.action = pointercancel};
            return true;
        default:
            // The two sets of messages don't overlap, and a translation that declines leaves the
            // event untouched.
            return mouseevent(place, message, lparam, event) ||
                   touchevent(place, message, wparam, lparam, event);
    }
}

bool gdipointerpress(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_POINTERDOWN;
}

// WM_KILLFOCUS and WM_CANCELMODE are left out although they give a cancel event, so Windows's
// default handling still follows them. WM_MOUSEWHEEL is answered even when the turn is still short
// of a notch.
bool gdipointeranswers(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_MOUSEWHEEL:
        case WM_CAPTURECHANGED:
        case WM_POINTERDOWN:
        case WM_POINTERUPDATE:
        case WM_POINTERUP:
        case WM_POINTERCAPTURECHANGED:
            return true;
        default:
            return false;
    }
}
