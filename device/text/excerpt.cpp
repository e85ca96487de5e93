/*
 * Makes text fit to be echoed in a message. escapedtext feeds the bytes to the UTF-8 decoder and,
 * as each character ends, copies its bytes or escapes them; start marks the first byte not yet
 * dealt with. excerptedtext cuts long input before escaping it, so the result can be longer than
 * the limit but no escape is cut in half.
 */
#include "device/text/excerpt.h"

#include <cstdio>
#include <string>

#include "device/text/utf8.h"

// Bytes as \xNN, but for printable ASCII; a backslash as two.
static std::string escapedbytes(const std::string& text) {
    std::string shown;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            shown += "\\\\";
        } else if (byte < 32 || byte > 126) {
            // Room for the backslash, x, two digits and the closing zero.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else {
            shown.push_back(c);
        }
    }
    return shown;
}

static void escapebytes(const std::string& text, size_t from, size_t to, std::string* shown) {
    shown->append(escapedbytes(text.substr(from, to - from)));
}

// Characters that a message shows as their bytes' escapes rather than as themselves.
static bool hiddencharacter(uint32_t character) {
    return character < 32 || (character >= 0x7f && character <= 0x9f) ||
           (character >= 0x200b && character <= 0x200f) ||
           (character >= 0x202a && character <= 0x202e) ||
           (character >= 0x2060 && character <= 0x206f) || character == 0xfeff;
}

std::string escapedtext(const std::string& text) {
    std::string shown;
    utf8decoder decoder = {};
    size_t start = 0;
    for (size_t k = 0; k < text.size(); k++) {
        int result = utf8decodebyte(&decoder, static_cast<uint8_t>(text[k]));
        if (result == utf8incomplete) {
            continue;
        }
        if (result == utf8interrupted) {
            escapebytes(text, start, k, &shown);
            start = k;
            k--;  // the byte begins afresh
            continue;
        }
        if (result >= 0 && !hiddencharacter(static_cast<uint32_t>(result)) && result != '\\') {
            shown.append(text, start, k + 1 - start);
        } else {
            escapebytes(text, start, k + 1, &shown);
        }
        start = k + 1;
    }
    // Bytes of a character that the text's end cut short; none when the last one was whole.
    escapebytes(text, start, text.size(), &shown);
    return shown;
}

std::string excerptedtext(const std::string& text) {
    if (text.size() <= excerptbytes) {
        return escapedtext(text);
    }
    size_t cut = excerptbytes;
    // Steps back to the start of a character split at the limit: one in bytes 39..41 moves the cut
    // from 40 to 39. Three steps at most, so a run of stray continuation bytes cannot pull it
    // further.
    while (cut > excerptbytes - 3 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) {
        cut--;
    }
    return escapedtext(text.substr(0, cut)) + "...";
}
