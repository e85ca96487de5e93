#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "device/posix/posix.h"

static bool specialfile(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool opensafefile(const char* path, safefile* out) {
    out->path = path;
    out->special = specialfile(path);
    out->temporary =
        out->special ? std::string(path) : std::string(path) + ".part" + std::to_string(getpid());
    out->file = std::fopen(out->temporary.c_str(), "wb");
    return out->file != nullptr;
}

bool closesafefile(safefile* f, bool keep) {
    bool closed = std::fclose(f->file) == 0;
    f->file = nullptr;
    return keep && closed &&
           (f->special || std::rename(f->temporary.c_str(), f->path.c_str()) == 0);
}

void discardsafefile(const safefile& f) {
    if (!f.special) {
        std::remove(f.temporary.c_str());
    }
}
