#include "device/text/excerpt.h"

#include <cstdio>
#include <string>

std::string escapedtext(const std::string& text) {
    std::string shown;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            shown += "\\\\";
        } else if (byte < 32 || byte > 126) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else {
            shown.push_back(c);
        }
    }
    return shown;
}

std::string excerptedtext(const std::string& text) {
    if (text.size() <= excerptbytes) {
        return escapedtext(text);
    }
    return escapedtext(text.substr(0, excerptbytes)) + "...";
}
