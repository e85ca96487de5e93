#include "device/keys/keyscript.h"

#include <cctype>
#include <string>
#include <vector>

#include "device/keys/pckeys.h"

// Key names of the key script, as getch gives the keys: a single code, or 0 and a second.

static bool sameletters(const std::string& word, const char* name) {
    size_t length = 0;
    for (; name[length] != 0; length++) {
        if (length >= word.size() || std::tolower(static_cast<unsigned char>(word[length])) !=
                                         std::tolower(static_cast<unsigned char>(name[length]))) {
            return false;
        }
    }
    return length == word.size();
}

static bool keycodes(const std::string& word, std::vector<uint8_t>* codes) {
    if (word.size() == 1 && word[0] > 32 && word[0] < 127) {
        codes->push_back(static_cast<uint8_t>(word[0]));
        return true;
    }
    for (const pckey& key : pckeys) {
        if (key.scriptword && sameletters(word, key.name)) {
            codes->push_back(key.first);
            if (key.first == 0) {
                codes->push_back(key.second);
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

// The way back, for writing down a session: the key-script word of a key, from the same
// table, so that parsing the word gives the key again.
std::string keyscriptword(int16_t first, int16_t second) {
    for (const pckey& key : pckeys) {
        if (key.scriptword && key.first == first && (first != 0 || key.second == second)) {
            return key.name;
        }
    }
    if (first > 32 && first < 127) {
        return std::string(1, static_cast<char>(first));
    }
    return "";
}
