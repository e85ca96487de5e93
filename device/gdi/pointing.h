#pragma once

#include <windows.h>

#include <cstdint>

#include "device/keys/pointer.h"

// The window's pointer: its messages (gdi/pointermap.h) fed to the pointer translator, whose
// keys wait there until taken; the mouse held by the window while its left button is down,
// so that a drag past the window's edge goes on; and the cursor, a hand over a control
// point's marker and an up-and-down arrow while one is dragged.

struct gdipointer {
    pointerstate translator;
    HWND window = nullptr;
    int16_t width = 0, height = 0;  // the screen's
    int wheelrest = 0;              // the wheel's turn short of a notch
    HCURSOR cursor = nullptr;       // the cursor over the picture: the arrow, a hand or up and down
};

void startgdipointer(gdipointer* pointer, HWND window, int16_t width, int16_t height);
void stopgdipointer(gdipointer* pointer);
// Takes what the message says of the pointer; true when the window answers the message
// itself (0), false when Windows's default handling is still to come.
bool gdipointermessage(gdipointer* pointer, UINT message, WPARAM wparam, LPARAM lparam);
// The cursor over the client area (WM_SETCURSOR).
void gdipointersetcursor(const gdipointer* pointer);
// The markers of the frame now on show; the cursor follows them.
void gdipointertargets(gdipointer* pointer, const pointermarkers& markers);
