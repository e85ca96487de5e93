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

// The empty file made at a dangling symlink's target, removed when the new file does not
// replace it.
static void dropmadetarget(safefile* f) {
    if (f->madetarget) {
        unlink(f->target.c_str());
    }
    freeslot(f->madeslot);
    f->madeslot = -1;
    f->madetarget = false;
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

// WebAssembly's umask is a stand-in that masks every bit (a new file would be made ----------,
// unreadable to its own user); there the usual mask, 022, is taken.
static mode_t newfilemode() {
#ifdef __EMSCRIPTEN__
    return 0644;
#endif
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

// The file a name would write to, as open() would reach it: through the kernel's own checks
// (write permission, so that a file the user could not open for writing is not replaced by
// a rename that needs only the folder's; fs.protected_symlinks, so that a link planted in a
// shared folder is not followed), then resolved by hand to find its folder, and proved to be
// the file opened. A dangling symlink's target is made, empty, through the same checks, and
// removed again unless the new file takes its place.
static bool reachtarget(const char* path, safefile* out) {
    struct stat link;
    if (lstat(path, &link) != 0) {
        out->target = path;  // a new name: the folder's permission is all that counts
        return true;
    }
    bool dangling = S_ISLNK(link.st_mode) && access(path, F_OK) != 0 && errno == ENOENT;
    int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (dangling ? O_CREAT : 0);
    int descriptor = open(path, flags, 0666);
    if (descriptor < 0) {
        return false;
    }
    struct stat opened, found;
    bool reached = followlinks(path, &out->target);
    int error = errno;
    bool same = reached && fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
                stat(out->target.c_str(), &found) == 0 && found.st_dev == opened.st_dev &&
                found.st_ino == opened.st_ino;
    close(descriptor);
    if (dangling && reached) {
        out->madeslot = takeslot(out->target);
        out->madetarget = true;
    }
    if (!same) {
        dropmadetarget(out);
        errno = reached ? EAGAIN : error;  // the file changed while it was looked at
        return false;
    }
    return true;
}

// A file without a name in the folder, where the file system and /proc (through which it is
// named) allow it: killed before it is complete, the program leaves nothing behind. The
// WebAssembly build's file system has no such files.
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
static std::string descriptorpath(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

static int openunnamed(const std::string& folder) {
    int descriptor =
        open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor >= 0 && access(descriptorpath(descriptor).c_str(), F_OK) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// The complete unnamed file gets a short temporary name of its own beside the target, to be
// renamed over it as a named one is (a link cannot replace a file).
static bool nameunnamed(safefile* f) {
    size_t slash = f->target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : f->target.substr(0, slash + 1);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string from = descriptorpath(fileno(f->file));
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = folder + ".part-";
        for (int k = 0; k < 6; k++) {
            name.push_back(letters[arc4random_uniform(sizeof letters - 1)]);
        }
        if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            f->temporary = name;
            f->slot = takeslot(name);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}
#else
static int openunnamed(const std::string&) {
    return -1;
}

static bool nameunnamed(safefile*) {
    errno = ENOTSUP;
    return false;
}
#endif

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
    size_t length = std::strlen(path);
    if ((exists && S_ISDIR(status.st_mode)) || (length > 0 && path[length - 1] == '/')) {
        errno = EISDIR;  // a name ending in '/' names a folder, made or not
        return false;
    }
    if (!reachtarget(path, out)) {
        return false;
    }
    size_t slash = out->target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : out->target.substr(0, slash + 1);
    std::string pattern = folder + ".part-XXXXXX";
    int descriptor = openunnamed(folder);
    int error = 0;
    out->unnamed = descriptor >= 0;
    if (!out->unnamed) {
        // No signal may end the program between the file's making and its name's listing.
        sigset_t every, before;
        sigfillset(&every);
        pthread_sigmask(SIG_BLOCK, &every, &before);
        descriptor = mkostemp(&pattern[0], O_CLOEXEC);
        error = errno;
        if (descriptor >= 0) {
            out->slot = takeslot(pattern);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (descriptor < 0) {
            dropmadetarget(out);
            errno = error;
            return false;
        }
        out->temporary = pattern;
    }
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

void removeoldfile(const char* path) {
    struct stat link;
    if (std::strcmp(path, "-") == 0 || lstat(path, &link) != 0 || access(path, F_OK) != 0) {
        return;  // standard output, or nothing there (a dangling symlink names nothing yet)
    }
    if (S_ISREG(link.st_mode)) {
        unlink(path);  // the folder's to allow, as for rm -f: write-protected or not
        return;
    }
    safefile probe;
    if (reachtarget(path, &probe)) {
        unlink(probe.target.c_str());
    }
}

// The new file's data reach the disk before its name does, so that a crash soon after the
// rename leaves the old file or the whole new one, never the new name over blocks that were
// never written; a disk that fills only as the data are placed says so here, not later.
// WebAssembly has no disk of its own to flush, and its fsync() fails in node's code on node's
// files.
static bool flushtodisk(FILE* file) {
#ifdef __EMSCRIPTEN__
    return std::fflush(file) == 0;
#else
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
#endif
}

// Then the folder, so that the new name is on the disk too once the program says the file is
// written. Its failure is not the file's: the file is whole and in place either way.
static void flushfolder(const std::string& target) {
#ifdef __EMSCRIPTEN__
    (void)target;
    return;
#endif
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

bool closesafefile(safefile* f, bool keep) {
    bool placing = keep && (!f->temporary.empty() || f->unnamed);
    bool whole = f->file == nullptr || std::ferror(f->file) == 0;
    int error = 0;
    if (whole && placing && f->file != nullptr && !flushtodisk(f->file)) {
        whole = false;
        error = errno;
    }
    if (whole && placing && f->unnamed) {
        // No fatal signal may come between the name's making and its listing.
        sigset_t every, before;
        sigfillset(&every);
        pthread_sigmask(SIG_BLOCK, &every, &before);
        if (f->file == nullptr || !nameunnamed(f)) {
            whole = false;
            error = errno;
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    f->unnamed = false;
    if (f->file != nullptr && std::fclose(f->file) != 0 && whole) {
        whole = false;
        error = errno;
    }
    f->file = nullptr;
    // No fatal signal's handler may remove a name between the rename and the slots' freeing:
    // the target is then the new file.
    sigset_t every, before;
    sigfillset(&every);
    pthread_sigmask(SIG_BLOCK, &every, &before);
    if (whole && placing && std::rename(f->temporary.c_str(), f->target.c_str()) != 0) {
        whole = false;
        error = errno;
    }
    if (!f->temporary.empty() && !(whole && keep)) {
        unlink(f->temporary.c_str());
    }
    freeslot(f->slot);
    f->slot = -1;
    f->madetarget = f->madetarget && !(whole && keep);
    dropmadetarget(f);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (whole && placing) {
        flushfolder(f->target);
    }
    f->temporary.clear();
    if (error != 0) {
        errno = error;
    }
    return whole && keep;
}
