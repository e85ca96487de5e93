/*
 * Finds the folder of the running executable through Linux's /proc/self/exe link.
 */
#include "device/system/programfolder.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

bool programfolder(std::string* folder, std::string* reason) {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink() cuts a long path silently, so a full buffer counts as too long.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) {
        int error = length < 0 ? errno : ENAMETOOLONG;
        *reason = std::string("the program's own folder is unknown (/proc/self/exe: ") +
                  std::strerror(error) + ")";
        return false;
    }
    // The final slash stays: "/opt/app/run" gives "/opt/app/".
    std::string program(path, static_cast<size_t>(length));
    *folder = program.substr(0, program.rfind('/') + 1);
    return true;
}
