// The start-up query: what the terminal can show, asked once when graphics open.

#include <string>

#include "device/terminal/query.h"

const char kittyquery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
const char keyboardquery[] = "\x1b[?u";
const char statusquery[] = "\x1b[5n";
const char attributesquery[] = "\x1b[c";

// The kitty keyboard protocol's flags: ESC [ ? flags u.
static bool parsekeyboardflags(const std::string& bytes) {
    for (size_t at = bytes.find("\x1b[?"); at != std::string::npos;
         at = bytes.find("\x1b[?", at + 1)) {
        size_t end = at + 3;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
            end++;
        }
        if (end > at + 3 && end < bytes.size() && bytes[end] == 'u') {
            return true;
        }
    }
    return false;
}

// The device attributes: ESC [ ? attributes separated by ; then c.
static bool parseattributes(const std::string& bytes, bool* sixel) {
    size_t at = bytes.find("\x1b[?");
    while (at != std::string::npos) {
        size_t end = at + 3;
        while (end < bytes.size() &&
               ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
            end++;
        }
        if (end < bytes.size() && bytes[end] == 'c') {
            // Appended in place: GCC 12 sees a false overlap in ";" + substr + ";".
            std::string list = ";";
            list.append(bytes, at + 3, end - at - 3).push_back(';');
            *sixel = list.find(";4;") != std::string::npos;
            return true;
        }
        at = bytes.find("\x1b[?", at + 1);
    }
    return false;
}

// ESC [ 0 n, the terminal in order (ESC [ 3 n: in trouble, but answering).
static bool parsestatus(const std::string& bytes) {
    return bytes.find("\x1b[0n") != std::string::npos || bytes.find("\x1b[3n") != std::string::npos;
}

queryanswer parsequeryanswer(const std::string& bytes) {
    queryanswer answer = {false, false, false, false, false};
    answer.answered = parseattributes(bytes, &answer.sixel);
    answer.status = parsestatus(bytes);
    answer.kitty = bytes.find("\x1b_Gi=31;OK") != std::string::npos;
    answer.kittykeys = parsekeyboardflags(bytes);
    return answer;
}
