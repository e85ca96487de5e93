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

// The names of standard output: "-" and the system's own names for it.
static bool namesstandardoutput(const std::string& name) {
    return name == "-" || name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1";
}

static bool statusof(const std::string& name, struct stat* status) {
    return name == "-" ? fstat(1, status) == 0 : stat(name.c_str(), status) == 0;
}

bool samefile(const std::string& one, const std::string& other) {
    if (namesstandardoutput(one) && namesstandardoutput(other)) {
        return true;
    }
    struct stat first, second;
    bool onefound = statusof(one, &first);
    bool otherfound = statusof(other, &second);
    if (onefound && otherfound) {
        bool stream = S_ISREG(first.st_mode) || S_ISFIFO(first.st_mode) || S_ISSOCK(first.st_mode);
        return stream && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return !onefound && !otherfound && one == other;
}
