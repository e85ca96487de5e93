#pragma once

#include <string>

// The queries sent once at start: may the terminal show kitty images, does it speak the kitty
// keyboard protocol, does it answer a status request (as the terminal device asks after each
// frame), then the primary device attributes, which every terminal answers, and last.
extern const char kittyquery[];
extern const char keyboardquery[];
extern const char statusquery[];
extern const char attributesquery[];
struct queryanswer {
    bool answered;  // the device attributes came back
    bool kitty;
    bool sixel;      // attribute 4 in the device attributes
    bool kittykeys;  // the kitty keyboard protocol's flags came back
    bool status;     // the status report came back before the device attributes
};
queryanswer parsequeryanswer(const std::string& bytes);
