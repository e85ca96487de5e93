#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/keys/keyscript.h"

// Key scripts of any bytes. Besides surviving them, the parser must agree with itself word by
// word (a script is the concatenation of its words, and fails at its first bad word), give
// only codes that getch could give, read the names of long words in any case, and read back
// the name of every key it gives.

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string> words(const std::string& script) {
    std::vector<std::string> found;
    size_t k = 0;
    while (k < script.size()) {
        if (blank(script[k])) {
            k++;
            continue;
        }
        size_t start = k;
        while (k < script.size() && !blank(script[k])) {
            k++;
        }
        found.push_back(script.substr(start, k - start));
    }
    return found;
}

// The name of the key of two codes whose second code this is, or "" for none.
std::string extendedname(uint8_t second) {
    static const struct {
        int first;
        const char* prefix;
    } functionkeys[] = {{59, "F"}, {84, "Shift-F"}, {94, "Ctrl-F"}, {104, "Alt-F"}};
    for (const auto& keys : functionkeys) {
        if (second >= keys.first && second < keys.first + 10) {
            return keys.prefix + std::to_string(second - keys.first + 1);
        }
    }
    switch (second) {
        case 71:
            return "Home";
        case 72:
            return "Up";
        case 73:
            return "PgUp";
        case 75:
            return "Left";
        case 77:
            return "Right";
        case 79:
            return "End";
        case 80:
            return "Down";
        case 81:
            return "PgDn";
        case 82:
            return "Ins";
        case 83:
            return "Del";
    }
    return "";
}

// The name of the key of one code, or "" for none.
std::string plainname(uint8_t code) {
    switch (code) {
        case 27:
            return "Esc";
        case 13:
            return "Enter";
        case 9:
            return "Tab";
        case 8:
            return "Backspace";
        case 32:
            return "Space";
    }
    if (code > 32 && code < 127) {
        return std::string(1, static_cast<char>(code));
    }
    return "";
}

// One word's codes as one key: its name, which must exist.
std::string keyname(const std::vector<uint8_t>& codes) {
    if (codes.size() == 2 && codes[0] == 0) {
        return extendedname(codes[1]);
    }
    if (codes.size() == 1) {
        return plainname(codes[0]);
    }
    return "";
}

std::string flipcase(const std::string& word) {
    std::string flipped = word;
    for (char& c : flipped) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return flipped;
}

int16_t parse(const std::string& script, std::vector<uint8_t>* codes, std::string* bad) {
    codes->clear();
    bad->clear();
    return parsekeyscript(script.c_str(), codes, bad);
}

void fail(const char* what) {
    std::fprintf(stderr, "key script: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string script(reinterpret_cast<const char*>(data),
                       strnlen(reinterpret_cast<const char*>(data), size));
    std::vector<uint8_t> codes;
    std::string bad;
    int16_t result = parse(script, &codes, &bad);
    if (result != 0 && result != 1) {
        fail("result neither 1 nor 0");
    }

    std::vector<uint8_t> joined;
    std::string firstbad;
    bool allgood = true;
    for (const std::string& word : words(script)) {
        std::vector<uint8_t> wordcodes;
        std::string wordbad;
        if (!parse(word, &wordcodes, &wordbad)) {
            if (wordbad != word) {
                fail("a bad word is not named as it stands");
            }
            allgood = false;
            firstbad = word;
            break;
        }
        std::string name = keyname(wordcodes);
        if (name.empty()) {
            fail("a word gives codes that are not one key");
        }
        std::vector<uint8_t> again;
        std::string againbad;
        if (!parse(name, &again, &againbad) || again != wordcodes) {
            fail("the name of a key does not read back as that key");
        }
        if (word.size() > 1 && (!parse(flipcase(word), &again, &againbad) || again != wordcodes)) {
            fail("a key name reads differently in another case");
        }
        joined.insert(joined.end(), wordcodes.begin(), wordcodes.end());
    }
    if ((result == 1) != allgood) {
        fail("the script and its words disagree on success");
    }
    if (allgood && codes != joined) {
        fail("the script's codes are not its words' codes one after another");
    }
    if (!allgood && bad != firstbad) {
        fail("the script names another word than its first bad one");
    }
    return 0;
}
