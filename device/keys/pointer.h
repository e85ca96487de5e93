#pragma once

#include <cstdint>

#include "device/keys/keycodes.h"

// The pointer as keys: what a mouse, its wheel, a finger or two on a touch screen, or a
// terminal's mouse reports do on the picture becomes the viewer's own keys, in the readkey()
// encoding, so that what a pointer does is always a key sequence that replays alike. Every
// backend with a pointer keeps one pointerstate and feeds it events in the screen's own
// pixels (0..width-1, 0..height-1; a pointer off the picture gives coordinates outside).
//   - The wheel: a notch away from the user is PgUp (nearer), towards the user PgDn.
//   - Two fingers (two pointers down at once): every pointerpinchstep pixels by which their
//     distance grows is PgUp, by which it shrinks PgDn.
//   - A drag of the primary button or of one finger, begun on the picture away from the
//     control points' markers: an arrow key per pointerdragstep pixels of travel, Right or
//     Left for the horizontal, Down or Up for the vertical, each axis on its own.
//   - A drag begun on a marker (within pointermarkerreach pixels of its centre, whether the
//     frame shows the markers or the points' numbers): Alt-Fn per pointerdragstep pixels
//     upwards, Ctrl-Fn downwards, for that point n.
// Nothing else gives a key: a click, other buttons, a release without a press, a pointer
// that is not down. Travel is counted only within the picture (a pointer that leaves it
// counts as at its edge), so no coordinate however wild gives more keys than a drag across
// the picture. Keys wait in a short queue until taken; a step back cancels a step forth
// still waiting, so a pointer faster than the frames never builds up a backlog.

const int pointerdragstep = 16;     // screen pixels of travel per arrow or per point step
const int pointerpinchstep = 32;    // screen pixels of the fingers' distance per PgUp or PgDn
const int pointermarkerreach = 4;   // how far from a marker's centre pixel a press takes it
const int pointerfingerreach = 8;   // the further reach of a finger, a fingertip wide
const int pointerwheelmost = 8;     // notches one wheel event may give
const int pointerqueuelength = 64;  // keys that may wait; further ones are dropped
const int pointermarkercount = 9;   // the points Alt-F1..F9 and Ctrl-F1..F9 move

// Where the frame on show has the markers of the control points: point n's centre pixel at
// index n - 1, for the first count points. A count of 0: no picture is on show (the help
// screen, the closing report), and the pointer gives no keys.
struct pointermarkers {
    int count = 0;
    int16_t x[pointermarkercount] = {};
    int16_t y[pointermarkercount] = {};
};

enum pointeraction { pointerdown, pointermove, pointerup, pointercancel, pointerwheel };

struct pointerevent {
    pointeraction action;
    int64_t id = 0;       // which pointer: the mouse, or one finger (down, move, up)
    bool primary = true;  // down and up: the primary button, or a finger
    int x = 0, y = 0;     // screen pixels (down, move, up)
    int reachx = 0;       // how far the pointer's real place may lie from (x, y), in screen
    int reachy = 0;       // pixels: half a terminal cell, a fingertip; 0 for a mouse
    int notches = 0;      // wheel: away from the user positive
};

// Up to two pointers down at once; a third is not followed.
struct pointertouch {
    int64_t id;
    int x, y;
};

enum pointergesture {
    gesturenone,   // nothing down
    gestureview,   // one pointer dragging the view
    gesturepoint,  // one pointer dragging a control point
    gesturepinch,  // two pointers
    gesturespent,  // what is left down after a pinch: gives nothing until all are up
};

struct pointerstate {
    int width, height;
    pointermarkers markers;
    pointergesture gesture;
    int point;  // the point dragged, 1..9
    pointertouch touches[2];
    int touchcount;
    int anchorx, anchory;  // where the travel not yet turned into keys begins
    int anchordistance;    // the fingers' distance where the pinch's travel begins
    int keys[pointerqueuelength];
    int first, count;
};

// Everything forgotten, for a screen of width x height pixels, no markers known.
void startpointer(pointerstate* state, int16_t width, int16_t height);
// The markers of the frame now on show (after every frame; a count of 0 when none is).
void setpointermarkers(pointerstate* state, const pointermarkers& markers);
void pointerinput(pointerstate* state, const pointerevent& event);
// The next key, oldest first, or nokey.
int takepointerkey(pointerstate* state);

// For a cursor of the pointer's place: the point whose marker lies at (x, y) within the
// reach, 0 for none; and the point being dragged, 0 for none.
int pointermarkerat(const pointerstate* state, int x, int y, int reachx, int reachy);
int pointerdraggedpoint(const pointerstate* state);

// The cursor a window shows with its mouse at (x, y): an up-and-down arrow while a point is
// dragged, a hand where a press would take one, else its usual arrow.
enum pointercursor { cursorarrow, cursorhand, cursorupdown };
pointercursor pointercursorat(const pointerstate* state, int x, int y);
