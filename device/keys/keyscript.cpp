#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"

// Key names of the key script, as getch gives the keys: a single code, or 0 and a second.

namespace {
struct namedkey {
    const char* name;
    int16_t first;  // 0 for a key of two codes
    int16_t second;
};
}  // namespace

static const namedkey namedkeys[] = {
    {"up", 0, 72},   {"down", 0, 80},   {"left", 0, 75}, {"right", 0, 77},     {"pgup", 0, 73},
    {"pgdn", 0, 81}, {"home", 0, 71},   {"end", 0, 79},  {"ins", 0, 82},       {"del", 0, 83},
    {"esc", 27, -1}, {"enter", 13, -1}, {"tab", 9, -1},  {"backspace", 8, -1}, {"space", 32, -1},
};

// F1..F10 with an optional modifier: second codes from 59 (plain), 84 (Shift), 94 (Ctrl),
// 104 (Alt).
static const struct {
    const char* prefix;
    const char* shown;  // as a key script is written for people
    int16_t base;
} modifiers[] = {
    {"shift-f", "Shift-F", 84}, {"ctrl-f", "Ctrl-F", 94}, {"alt-f", "Alt-F", 104}, {"f", "F", 59}};

static bool functionkey(const std::string& word, int16_t* second) {
    for (const auto& modifier : modifiers) {
        size_t length = std::strlen(modifier.prefix);
        if (word.compare(0, length, modifier.prefix) != 0) {
            continue;
        }
        std::string digits = word.substr(length);
        for (int n = 1; n <= 10; n++) {
            if (digits == std::to_string(n)) {
                *second = static_cast<int16_t>(modifier.base + n - 1);
                return true;
            }
        }
        return false;
    }
    return false;
}

static bool keycodes(const std::string& word, std::vector<uint8_t>* codes) {
    if (word.size() == 1 && word[0] > 32 && word[0] < 127) {
        codes->push_back(static_cast<uint8_t>(word[0]));
        return true;
    }
    std::string lower;
    for (char c : word) {
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    int16_t second = 0;
    if (functionkey(lower, &second)) {
        codes->push_back(0);
        codes->push_back(static_cast<uint8_t>(second));
        return true;
    }
    for (const namedkey& key : namedkeys) {
        if (lower == key.name) {
            codes->push_back(static_cast<uint8_t>(key.first));
            if (key.second >= 0) {
                codes->push_back(static_cast<uint8_t>(key.second));
            }
            return true;
        }
    }
    return false;
}

int16_t parsekeyscript(const char* script, std::vector<uint8_t>* codes, std::string* badword) {
    const char* c = script;
    while (*c != 0) {
        if (std::isspace(static_cast<unsigned char>(*c))) {
            c++;
            continue;
        }
        const char* start = c;
        while (*c != 0 && !std::isspace(static_cast<unsigned char>(*c))) {
            c++;
        }
        std::string word(start, c);
        if (!keycodes(word, codes)) {
            *badword = word;
            return 0;
        }
    }
    return 1;
}

// The way back, for writing down a session: the key-script word of a key, built from the same
// tables, so that parsing the word gives the key again.
std::string keyscriptword(int16_t first, int16_t second) {
    if (first == 0) {
        for (const auto& modifier : modifiers) {
            if (second >= modifier.base && second < modifier.base + 10) {
                return modifier.shown + std::to_string(second - modifier.base + 1);
            }
        }
    }
    for (const namedkey& key : namedkeys) {
        if (key.first == first && (first != 0 || key.second == second)) {
            std::string word = key.name;
            word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            return word;
        }
    }
    if (first > 32 && first < 127) {
        return std::string(1, static_cast<char>(first));
    }
    return "";
}
