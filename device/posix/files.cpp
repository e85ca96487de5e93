#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "device/system/files.h"

bool writablefolder(const char* folder, std::string* reason) {
    if (mkdir(folder, 0777) != 0 && errno != EEXIST) {
        *reason = std::strerror(errno);
        return false;
    }
    struct stat status;
    if (stat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) {
        *reason = "not a folder";
        return false;
    }
    std::string probe = std::string(folder) + "/.frame-probe-XXXXXX";
    int descriptor = mkostemp(&probe[0], O_CLOEXEC);  // a fresh name: nothing planted counts
    if (descriptor < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    close(descriptor);
    unlink(probe.c_str());
    return true;
}

bool samefile(const std::string& one, const std::string& other) {
    struct stat first, second;
    bool onefound = stat(one.c_str(), &first) == 0;
    bool otherfound = stat(other.c_str(), &second) == 0;
    if (onefound && otherfound) {
        return S_ISREG(first.st_mode) && first.st_dev == second.st_dev &&
               first.st_ino == second.st_ino;
    }
    return !onefound && !otherfound && one == other;
}
