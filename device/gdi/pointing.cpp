#include "device/gdi/pointing.h"

#include <windows.h>

#include "device/gdi/pointermap.h"
#include "device/keys/pointer.h"

// One of the system's cursors (IDC_ARROW, IDC_HAND, IDC_SIZENS), shared and never freed.
static HCURSOR systemcursor(LPCSTR name) {
    return LoadCursorA(nullptr, name);
}

void startgdipointer(gdipointer* pointer, HWND window, int16_t width, int16_t height) {
    *pointer = gdipointer();
    startpointer(&pointer->translator, width, height);
    pointer->window = window;
    pointer->width = width;
    pointer->height = height;
    pointer->cursor = systemcursor(IDC_ARROW);
}

void stopgdipointer(gdipointer* pointer) {
    if (pointer->window != nullptr && GetCapture() == pointer->window) {
        ReleaseCapture();
    }
    *pointer = gdipointer();
}

static gdipointerplace placeof(const gdipointer* pointer) {
    RECT client = {0, 0, 0, 0};
    GetClientRect(pointer->window, &client);
    POINT origin = {0, 0};
    ClientToScreen(pointer->window, &origin);
    return {.clientwidth = client.right - client.left,
            .clientheight = client.bottom - client.top,
            .clientleft = origin.x,
            .clienttop = origin.y,
            .width = pointer->width,
            .height = pointer->height};
}

static HCURSOR cursorat(const gdipointer* pointer, int x, int y) {
    switch (pointercursorat(&pointer->translator, x, y)) {
        case cursorupdown:
            return systemcursor(IDC_SIZENS);
        case cursorhand:
            return systemcursor(IDC_HAND);
        default:
            return systemcursor(IDC_ARROW);
    }
}

// Windows asks for the cursor (WM_SETCURSOR) before the mouse's message comes, and not at
// all while the window holds the mouse: the cursor is set again after each.
static void followcursor(gdipointer* pointer, int x, int y) {
    pointer->cursor = cursorat(pointer, x, y);
    SetCursor(pointer->cursor);
}

// The left button's drag goes on past the window's edge until it is let go.
static void holdmouse(const gdipointer* pointer, UINT message) {
    if (message == WM_LBUTTONDOWN && GetCapture() != pointer->window) {
        SetCapture(pointer->window);
    } else if (message == WM_LBUTTONUP && GetCapture() == pointer->window) {
        ReleaseCapture();  // its WM_CAPTURECHANGED comes after the release's travel is counted
    }
}

bool gdipointermessage(gdipointer* pointer, UINT message, WPARAM wparam, LPARAM lparam) {
    if (pointer->window == nullptr) {
        return false;
    }
    pointerevent event = {.action = pointercancel};
    if (gdipointerevent(placeof(pointer), &pointer->wheelrest, message, wparam, lparam, &event)) {
        pointerinput(&pointer->translator, event);
        if (event.id == gdimousepointer && event.action != pointerwheel &&
            event.action != pointercancel) {
            followcursor(pointer, event.x, event.y);
        }
    }
    holdmouse(pointer, message);
    return gdipointeranswers(message);
}

void gdipointersetcursor(const gdipointer* pointer) {
    SetCursor(pointer->cursor != nullptr ? pointer->cursor : systemcursor(IDC_ARROW));
}

// Where the mouse is over the client area (or anywhere while the window holds it), as the
// screen pixel there; false when it is elsewhere.
static bool mouseonwindow(const gdipointer* pointer, int* x, int* y) {
    POINT at = {0, 0};
    if (!GetCursorPos(&at)) {
        return false;
    }
    bool held = GetCapture() == pointer->window;
    if (!held && WindowFromPoint(at) != pointer->window) {
        return false;
    }
    gdipointerplace place = placeof(pointer);
    int clientx = at.x - place.clientleft, clienty = at.y - place.clienttop;
    if (!held && (clientx < 0 || clienty < 0 || clientx >= place.clientwidth ||
                  clienty >= place.clientheight)) {
        return false;  // over the frame
    }
    gdiscreenpixel(place, clientx, clienty, x, y);
    return true;
}

void gdipointertargets(gdipointer* pointer, const pointermarkers& markers) {
    if (pointer->window == nullptr) {
        return;
    }
    setpointermarkers(&pointer->translator, markers);
    int x = 0, y = 0;
    if (mouseonwindow(pointer, &x, &y)) {
        followcursor(pointer, x, y);
    } else {
        pointer->cursor = cursorat(pointer, -1, -1);
    }
}
