#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "device/keys/pckeyboard.h"
#include "device/keys/pckeys.h"
#include "device/keys/pointer.h"

// The pointer translator on any events: wild coordinates and reaches, pointers never pressed,
// floods. Byte 0 chooses how many markers are known (mod 10) and whether every event comes
// from one pointer (bit 4); then every 8 bytes are one event. Besides surviving them, it must
// give only keys a pointer gives (a point's keys only for the points it knows), no key while
// no picture is known, keep its queue within its length, and with one pointer give no more
// arrows along either axis than the travel there, held within the picture, holds steps.

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "pointer: %s\n", what);
    std::abort();
}

int clampedto(int value, int high) {
    return value < 0 ? 0 : value > high ? high : value;
}

// The axis a key counts on: 1 across, 2 along (a point's keys too), 3 the zoom; 0 for a key
// no pointer gives.
int axisof(int key, int points) {
    if (key == keyextended + keyleft || key == keyextended + keyright) {
        return 1;
    }
    if (key == keyextended + keyup || key == keyextended + keydown) {
        return 2;
    }
    if (key == keyextended + keypgup || key == keyextended + keypgdn) {
        return 3;
    }
    for (int point = 1; point <= points; point++) {
        pcname f = pcname(pcf1 + point - 1);
        if (key == pckeypress(f, pcalt, pckeyboardfirst) ||
            key == pckeypress(f, pcctrl, pckeyboardfirst)) {
            return 2;
        }
    }
    return 0;
}

int16_t number16(const uint8_t* bytes) {
    return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int16_t width = 640, height = 480;
    pointermarkers markers;
    markers.count = data[0] % 10;
    for (int k = 0; k < markers.count; k++) {
        markers.x[k] = static_cast<int16_t>(70 * k + 20);
        markers.y[k] = static_cast<int16_t>(50 * k - 40);
    }
    bool onepointer = (data[0] & 16) != 0;
    pointerstate state;
    startpointer(&state, width, height);
    setpointermarkers(&state, markers);
    long travel[3] = {0, 0, 0};
    long given[4] = {0, 0, 0, 0};
    for (size_t at = 1; at + 8 <= size; at += 8) {
        const uint8_t* e = data + at;
        pointerevent event = {.action = static_cast<pointeraction>(e[0] % 5)};
        event.id = onepointer ? 0 : e[1] % 4;
        event.primary = (e[1] & 8) == 0;
        // Now and then a coordinate at the ends of the int range.
        event.x = (e[1] & 16) ? (e[1] & 32 ? INT32_MAX : INT32_MIN) : number16(e + 2);
        event.y = (e[1] & 64) ? (e[1] & 128 ? INT32_MAX : INT32_MIN) : number16(e + 4);
        event.reachx = static_cast<int8_t>(e[6]);
        event.reachy = static_cast<int8_t>(e[6]) * 3;
        event.notches = static_cast<int8_t>(e[7]) * 1000;
        bool wasdown = state.touchcount > 0;
        int lastx = state.touches[0].x, lasty = state.touches[0].y;
        pointerinput(&state, event);
        if (onepointer && wasdown && (event.action == pointermove || event.action == pointerup)) {
            travel[1] += std::abs(clampedto(event.x, width - 1) - lastx);
            travel[2] += std::abs(clampedto(event.y, height - 1) - lasty);
        }
        if (state.count < 0 || state.count > pointerqueuelength) {
            fail("the queue outgrew its length");
        }
        if (e[7] & 1) {
            for (int key = takepointerkey(&state); key != nokey; key = takepointerkey(&state)) {
                int axis = axisof(key, markers.count);
                if (axis == 0) {
                    fail("a key no pointer gives");
                }
                if (markers.count == 0) {
                    fail("a key while no picture is known");
                }
                given[axis]++;
            }
        }
    }
    if (onepointer &&
        (given[1] > travel[1] / pointerdragstep || given[2] > travel[2] / pointerdragstep)) {
        fail("more keys than the travel holds steps");
    }
    return 0;
}
