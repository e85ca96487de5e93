#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/contract/backend.h"

// A backend of the tests' own, for overridebackend(): it counts the frames shown, hands out
// the keys given to it (keyquit when they are used up) and, in its hooked form, keeps the
// texts drawn and counts the clearings, as a backend that shows texts itself would.
struct testbackendrecord {
    std::vector<int> keys;
    int presents = 0;
    std::vector<std::string> texts;  // "x y colour text"
    int clears = 0;
};
inline testbackendrecord testbackendseen;

inline int testbackendopen(int16_t, int16_t) {
    return 1;
}
inline void testbackendpresent(const uint8_t*) {
    testbackendseen.presents++;
}
inline int testbackendreadkey() {
    std::vector<int>& keys = testbackendseen.keys;
    int key = keys.empty() ? keyquit : keys.front();
    if (!keys.empty()) {
        keys.erase(keys.begin());
    }
    return key;
}
inline void testbackendclose() {}
inline void testbackendtext(int16_t x, int16_t y, const char* text, int16_t color) {
    testbackendseen.texts.push_back(std::to_string(x) + " " + std::to_string(y) + " " +
                                    std::to_string(color) + " " + text);
}
inline void testbackendcleartexts() {
    testbackendseen.clears++;
}

// Without the optional hooks, and with them.
inline const backend testbackend = {
    .name = "test",
    .description = "a backend of the tests' own",
    .open = testbackendopen,
    .present = testbackendpresent,
    .close = testbackendclose,
    .readkey = testbackendreadkey,
};
inline const backend testtextbackend = {
    .name = "testtexts",
    .description = "a backend of the tests' own that keeps the texts",
    .open = testbackendopen,
    .present = testbackendpresent,
    .close = testbackendclose,
    .readkey = testbackendreadkey,
    .text = testbackendtext,
    .cleartexts = testbackendcleartexts,
};
