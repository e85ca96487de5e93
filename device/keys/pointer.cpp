#include "device/keys/pointer.h"

#include <cstdint>
#include <cstdlib>

#include "device/keys/pckeys.h"

// Plain procedures over the state a backend keeps: no clock, no system call, nothing but
// integers, so that the same events give the same keys on every machine and in a web page.

static int extendedkey(uint8_t code) {
    return keyextended + code;
}

static int raisekey(int point) {
    return extendedkey(static_cast<uint8_t>(keyaltf1 + point - 1));
}

static int lowerkey(int point) {
    return extendedkey(static_cast<uint8_t>(keyctrlf1 + point - 1));
}

// The key that undoes another's step: the opposite arrow, zoom or move of the same point;
// nokey for a key that has none.
static int oppositekey(int key) {
    const int pairs[][2] = {{extendedkey(keyleft), extendedkey(keyright)},
                            {extendedkey(keyup), extendedkey(keydown)},
                            {extendedkey(keypgup), extendedkey(keypgdn)}};
    for (const auto& pair : pairs) {
        if (key == pair[0] || key == pair[1]) {
            return key == pair[0] ? pair[1] : pair[0];
        }
    }
    for (int point = 1; point <= pointermarkercount; point++) {
        if (key == raisekey(point) || key == lowerkey(point)) {
            return key == raisekey(point) ? lowerkey(point) : raisekey(point);
        }
    }
    return nokey;
}

static int& queued(pointerstate* state, int k) {
    return state->keys[(state->first + k) % pointerqueuelength];
}

// A step that undoes the latest waiting key of its kind (its axis, the zoom, its point) takes
// that key back instead of waiting behind it. Keys of different kinds change different
// values, so one taken out from among keys of other kinds changes nothing they do.
static void queuekey(pointerstate* state, int key) {
    int opposite = oppositekey(key);
    for (int k = state->count - 1; k >= 0; k--) {
        if (queued(state, k) == key) {
            break;
        }
        if (queued(state, k) == opposite) {
            for (int later = k; later + 1 < state->count; later++) {
                queued(state, later) = queued(state, later + 1);
            }
            state->count--;
            return;
        }
    }
    if (state->count < pointerqueuelength) {
        queued(state, state->count) = key;
        state->count++;
    }
}

static void queuesteps(pointerstate* state, int steps, int forward, int backward) {
    for (int k = 0; k < std::abs(steps); k++) {
        queuekey(state, steps > 0 ? forward : backward);
    }
}

void startpointer(pointerstate* state, int16_t width, int16_t height) {
    *state = pointerstate();
    state->width = width;
    state->height = height;
    state->gesture = gesturenone;
}

static void endgestures(pointerstate* state) {
    state->gesture = gesturenone;
    state->touchcount = 0;
    state->point = 0;
}

void setpointermarkers(pointerstate* state, const pointermarkers& markers) {
    state->markers = markers;
    if (state->markers.count < 0 || state->markers.count > pointermarkercount) {
        state->markers.count = 0;
    }
    if (state->markers.count == 0) {
        endgestures(state);  // no picture: what was down gives nothing more
    }
}

int takepointerkey(pointerstate* state) {
    if (state->count == 0) {
        return nokey;
    }
    int key = state->keys[state->first];
    state->first = (state->first + 1) % pointerqueuelength;
    state->count--;
    return key;
}

static bool onpicture(const pointerstate* state, int x, int y) {
    return x >= 0 && x < state->width && y >= 0 && y < state->height;
}

static int clamped(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

// A reach is at most a few cells of a terminal; a wild one is cut to the picture's size.
static int boundedreach(int reach, int size) {
    return clamped(reach, 0, size);
}

int pointermarkerat(const pointerstate* state, int x, int y, int reachx, int reachy) {
    if (!onpicture(state, x, y)) {
        return 0;
    }
    int limitx = pointermarkerreach + boundedreach(reachx, state->width);
    int limity = pointermarkerreach + boundedreach(reachy, state->height);
    int nearest = 0;
    int64_t nearestsquare = 0;
    for (int k = 0; k < state->markers.count; k++) {
        int dx = std::abs(state->markers.x[k] - x);
        int dy = std::abs(state->markers.y[k] - y);
        int64_t square = int64_t(dx) * dx + int64_t(dy) * dy;
        if (dx <= limitx && dy <= limity && (nearest == 0 || square < nearestsquare)) {
            nearest = k + 1;
            nearestsquare = square;
        }
    }
    return nearest;
}

int pointerdraggedpoint(const pointerstate* state) {
    return state->gesture == gesturepoint ? state->point : 0;
}

pointercursor pointercursorat(const pointerstate* state, int x, int y) {
    if (pointerdraggedpoint(state) != 0) {
        return cursorupdown;
    }
    if (state->gesture == gesturenone && pointermarkerat(state, x, y, 0, 0) != 0) {
        return cursorhand;
    }
    return cursorarrow;
}

static pointertouch* touchof(pointerstate* state, int64_t id) {
    for (int k = 0; k < state->touchcount; k++) {
        if (state->touches[k].id == id) {
            return &state->touches[k];
        }
    }
    return nullptr;
}

// The whole steps of travel from the anchor to value; the anchor moves on by them, so the
// part of a step left over counts towards the next.
static int wholesteps(int value, int* anchor, int step) {
    int steps = (value - *anchor) / step;
    *anchor += steps * step;
    return steps;
}

static int integersquareroot(int64_t value) {
    int64_t root = 0;
    while ((root + 1) * (root + 1) <= value) {
        root++;
    }
    return static_cast<int>(root);
}

static int fingerdistance(const pointerstate* state) {
    int64_t dx = state->touches[0].x - state->touches[1].x;
    int64_t dy = state->touches[0].y - state->touches[1].y;
    return integersquareroot(dx * dx + dy * dy);
}

// Horizontal and vertical arrows taken in turn, so a slanting drag turns the view along
// its slant rather than first one way and then the other.
static void dragview(pointerstate* state, int x, int y) {
    int across = wholesteps(x, &state->anchorx, pointerdragstep);
    int down = wholesteps(y, &state->anchory, pointerdragstep);
    while (across != 0 || down != 0) {
        if (across != 0) {
            queuekey(state, extendedkey(across > 0 ? keyright : keyleft));
            across += across > 0 ? -1 : 1;
        }
        if (down != 0) {
            queuekey(state, extendedkey(down > 0 ? keydown : keyup));
            down += down > 0 ? -1 : 1;
        }
    }
}

// Rows grow downwards: travel up raises the point.
static void dragpoint(pointerstate* state, int y) {
    int down = wholesteps(y, &state->anchory, pointerdragstep);
    queuesteps(state, down, lowerkey(state->point), raisekey(state->point));
}

static void pinch(pointerstate* state) {
    int apart = wholesteps(fingerdistance(state), &state->anchordistance, pointerpinchstep);
    queuesteps(state, apart, extendedkey(keypgup), extendedkey(keypgdn));
}

// A pointer followed moves to (x, y), held within the picture.
static void movetouch(pointerstate* state, pointertouch* touch, int x, int y) {
    touch->x = clamped(x, 0, state->width - 1);
    touch->y = clamped(y, 0, state->height - 1);
    switch (state->gesture) {
        case gestureview:
            dragview(state, touch->x, touch->y);
            break;
        case gesturepoint:
            dragpoint(state, touch->y);
            break;
        case gesturepinch:
            pinch(state);
            break;
        default:
            break;
    }
}

static void startpinch(pointerstate* state) {
    state->gesture = gesturepinch;
    state->point = 0;
    state->anchordistance = fingerdistance(state);
}

static void pressed(pointerstate* state, const pointerevent& event) {
    bool follow = event.primary && onpicture(state, event.x, event.y) &&
                  touchof(state, event.id) == nullptr && state->touchcount < 2;
    if (!follow) {
        return;
    }
    state->touches[state->touchcount++] = {event.id, event.x, event.y};
    if (state->touchcount == 2) {
        startpinch(state);
        return;
    }
    int point = pointermarkerat(state, event.x, event.y, event.reachx, event.reachy);
    state->gesture = point != 0 ? gesturepoint : gestureview;
    state->point = point;
    state->anchorx = event.x;
    state->anchory = event.y;
}

// The travel up to the place of release counts; what is left down after a pinch gives
// nothing more.
static void released(pointerstate* state, const pointerevent& event) {
    pointertouch* touch = touchof(state, event.id);
    if (touch == nullptr || !event.primary) {
        return;
    }
    movetouch(state, touch, event.x, event.y);
    *touch = state->touches[state->touchcount - 1];
    state->touchcount--;
    if (state->touchcount == 0) {
        endgestures(state);
    } else {
        state->gesture = gesturespent;
        state->point = 0;
    }
}

static void wheel(pointerstate* state, int notches) {
    int turned = clamped(notches, -pointerwheelmost, pointerwheelmost);
    queuesteps(state, turned, extendedkey(keypgup), extendedkey(keypgdn));
}

void pointerinput(pointerstate* state, const pointerevent& event) {
    if (state->markers.count == 0 || state->width <= 0 || state->height <= 0) {
        return;  // no picture on show
    }
    pointertouch* touch = nullptr;
    switch (event.action) {
        case pointerdown:
            pressed(state, event);
            break;
        case pointermove:
            touch = touchof(state, event.id);
            if (touch != nullptr) {
                movetouch(state, touch, event.x, event.y);
            }
            break;
        case pointerup:
            released(state, event);
            break;
        case pointercancel:
            endgestures(state);
            break;
        case pointerwheel:
            wheel(state, event.notches);
            break;
    }
}
