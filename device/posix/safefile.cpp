#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/system/safefile.h"

// The temporary names not yet renamed, where a fatal signal's handler can remove them with
// nothing but unlink(): a few at a time are written (the trace, a frame, a picture).
static const int temporaryslots = 8;
static char temporarynames[temporaryslots][PATH_MAX];
static volatile sig_atomic_t slotused[temporaryslots];

static int takeslot(const std::string& name) {
    if (name.size() >= PATH_MAX) {
        return -1;
    }
    for (int slot = 0; slot < temporaryslots; slot++) {
        if (!slotused[slot]) {
            std::memcpy(temporarynames[slot], name.c_str(), name.size() + 1);
            slotused[slot] = 1;
            return slot;
        }
    }
    return -1;
}

static void freeslot(int slot) {
    if (slot >= 0) {
        slotused[slot] = 0;
    }
}

void removetemporaryfiles() {
    for (int slot = 0; slot < temporaryslots; slot++) {
        if (slotused[slot]) {
            unlink(temporarynames[slot]);
            slotused[slot] = 0;
        }
    }
}

static bool outputclosed = false;

void keepstandardstreams() {
    for (int descriptor = 0; descriptor <= 2; descriptor++) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", descriptor == 2 ? O_WRONLY : O_RDONLY);
            outputclosed = outputclosed || descriptor == 1;
        }
    }
}

bool standardoutputclosed() {
    return outputclosed;
}

// The file that /dev/stdout names while standard output was closed is the stand-in that
// keeps its number; writing there would lose the data without a word.
static bool namesclosedoutput(const struct stat& status) {
    struct stat output;
    return outputclosed && fstat(1, &output) == 0 && output.st_dev == status.st_dev &&
           output.st_ino == status.st_ino;
}

static bool openinplace(const char* path, safefile* out) {
    out->target = path;
    out->temporary.clear();
    if (std::strcmp(path, "-") == 0) {
        if (outputclosed) {
            errno = EBADF;
            return false;
        }
        int descriptor = dup(1);
        out->file = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
        if (out->file == nullptr && descriptor >= 0) {
            close(descriptor);
        }
        return out->file != nullptr;
    }
    out->file = std::fopen(path, "wb");
    return out->file != nullptr;
}

// A symlink's target, followed link by link as open() would; a name that is no symlink (or
// names nothing yet) is its own target.
static bool followlinks(const std::string& path, std::string* target) {
    std::string current = path;
    for (int hops = 0; hops < 40; hops++) {
        char link[PATH_MAX];
        ssize_t length = readlink(current.c_str(), link, sizeof link - 1);
        if (length < 0) {
            *target = current;
            return true;
        }
        std::string next(link, static_cast<size_t>(length));
        size_t slash = current.rfind('/');
        if (next[0] != '/' && slash != std::string::npos) {
            next = current.substr(0, slash + 1) + next;
        }
        current = next;
    }
    errno = ELOOP;
    return false;
}

static mode_t newfilemode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file replaced keeps its permissions and, where the program may set them, its owner.
static void takeoverattributes(int descriptor, const std::string& target) {
    struct stat old;
    if (stat(target.c_str(), &old) == 0) {
        if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
            // Not the owner's to give: the new file stays the program's own.
        }
        fchmod(descriptor, old.st_mode & 07777);
    } else {
        fchmod(descriptor, newfilemode());
    }
}

static bool special(const struct stat& status) {
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool deviceorpipe(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && special(status);
}

bool opensafefile(const char* path, safefile* out) {
    *out = safefile();
    struct stat status;
    bool exists = stat(path, &status) == 0;
    if (std::strcmp(path, "-") == 0 || (exists && special(status))) {
        if (exists && namesclosedoutput(status)) {
            errno = EBADF;
            return false;
        }
        return openinplace(path, out);
    }
    if (exists && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!followlinks(path, &out->target)) {
        return false;
    }
    size_t slash = out->target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : out->target.substr(0, slash + 1);
    std::string pattern = folder + ".part-XXXXXX";
    // No signal may end the program between the file's making and its name's listing.
    sigset_t every, before;
    sigfillset(&every);
    pthread_sigmask(SIG_BLOCK, &every, &before);
    int descriptor = mkostemp(&pattern[0], O_CLOEXEC);
    int error = errno;
    if (descriptor >= 0) {
        out->slot = takeslot(pattern);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (descriptor < 0) {
        errno = error;
        return false;
    }
    out->temporary = pattern;
    takeoverattributes(descriptor, out->target);
    out->file = fdopen(descriptor, "wb");
    if (out->file == nullptr) {
        error = errno;
        close(descriptor);
        closesafefile(out, false);
        errno = error;
        return false;
    }
    return true;
}

bool closesafefile(safefile* f, bool keep) {
    bool whole = f->file == nullptr || std::ferror(f->file) == 0;
    int error = 0;
    if (f->file != nullptr && std::fclose(f->file) != 0) {
        whole = false;
        error = errno;
    }
    f->file = nullptr;
    if (whole && keep && !f->temporary.empty() &&
        std::rename(f->temporary.c_str(), f->target.c_str()) != 0) {
        whole = false;
        error = errno;
    }
    if (!f->temporary.empty() && !(whole && keep)) {
        unlink(f->temporary.c_str());
    }
    freeslot(f->slot);
    f->slot = -1;
    f->temporary.clear();
    if (error != 0) {
        errno = error;
    }
    return whole && keep;
}
