/*
 * Reads the pictures folder out of the text of user-dirs.dirs: the text is split into lines, each
 * line is parsed by itself, and the last valid entry wins.
 */
#include "device/posix/userdirs.h"

#include <sstream>

std::string xdgpicturesentry(const std::string& line, const std::string& home) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
        return "";
    }
    std::string value;
    bool closed = false;
    for (size_t at = start + key.size(); at < line.size(); at++) {
        // The escaped character is taken here, so \" does not close the value.
        if (line[at] == '\\' && at + 1 < line.size()) {
            value += line[++at];
        } else if (line[at] == '"') {
            closed = true;
            break;
        } else {
            value += line[at];
        }
    }
    if (!closed) {
        return "";
    }
    if (value.compare(0, 6, "$HOME/") == 0 || value == "$HOME") {
        // Dropping five characters keeps the slash: "$HOME/Pictures" with home "/home/u" gives
        // "/home/u/Pictures".
        return home.empty() ? "" : home + value.substr(5);
    }
    return value.compare(0, 1, "/") == 0 ? value : "";
}

std::string withouttrailingslashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string xdgpicturesfolder(const std::string& text, const std::string& home) {
    std::istringstream lines(text);
    std::string line, named;
    while (std::getline(lines, line)) {
        std::string entry = xdgpicturesentry(line, home);
        // A line without a valid entry leaves the earlier one standing.
        named = entry.empty() ? named : withouttrailingslashes(entry);
    }
    return named;
}
