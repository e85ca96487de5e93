/*
 * Picks the folder for screenshots by trying the entry of the user's XDG file first and a fixed
 * name under the home folder second, each checked on disk before it is returned. The environment
 * and the file are read afresh on every call, so nothing is kept between calls.
 */
#include "device/window/picturesfolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

static std::string environmentvalue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

static bool isfolder(const std::string& path) {
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The file's lines are shell assignments of a quoted path that begins with "$HOME/" or "/";
// in the quotes a backslash takes the next character as it is.
std::string xdgpicturesentry(const std::string& line, const std::string& home) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    size_t start = line.find_first_not_of(" \t");
    // compare() stops at the line's end, so a line shorter than the key is simply unequal.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
        return "";
    }
    std::string value;
    bool closed = false;
    for (size_t at = start + key.size(); at < line.size(); at++) {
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
    // substr(5) drops "$HOME" but keeps the slash: with home "/home/me", "$HOME/Shots" becomes
    // "/home/me/Shots".
    if (value.compare(0, 6, "$HOME/") == 0 || value == "$HOME") {
        return home.empty() ? "" : home + value.substr(5);
    }
    return value.compare(0, 1, "/") == 0 ? value : "";
}

static std::string trimmedslashes(std::string path) {
    // The size test keeps the root folder "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string picturesfolder() {
    std::string home = trimmedslashes(environmentvalue("HOME"));
    std::string config = environmentvalue("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {
        config = home.empty() ? "" : home + "/.config";
    }
    if (!config.empty()) {
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line, named;
        while (std::getline(dirs, line)) {
            std::string entry = xdgpicturesentry(line, home);
            // The last valid entry wins, as a later assignment does in a shell; other lines leave
            // the name as it was.
            named = entry.empty() ? named : trimmedslashes(entry);
        }
        // Both sides are trimmed, so an entry "$HOME/" equals home here and is passed over.
        if (named != home && isfolder(named)) {
            return named;
        }
    }
    if (!home.empty() && isfolder(home + "/Pictures")) {
        return home + "/Pictures";
    }
    return "";
}
