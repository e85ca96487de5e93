/*
 * Checks output paths before anything is written to them. One part makes a folder if needed and
 * tests that files can be created in it; another decides whether two names lead to the same
 * output; the last judges whether a name can be opened as a file. Files that exist are compared by
 * device and inode. Names with nothing behind them yet are compared by their folder's identity
 * plus the last name, after dangling symlinks have been followed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "device/system/files.h"

bool writablefolder(const char* folder, std::string* reason) {
    // EEXIST is let through, though a plain file of that name gives it too; the stat() below tells
    // the two apart.
    if (mkdir(folder, 0777) != 0 && errno != EEXIST) {
        *reason = std::strerror(errno);
        return false;
    }
    struct stat status;
    if (stat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) {
        *reason = "not a folder";
        return false;
    }
    // Making a real file also catches what permission bits don't show, such as a read-only file
    // system.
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

// "-" is looked up through descriptor 1, since stat() would search for a file called "-".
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
        // Devices don't count, so two outputs may both go to /dev/null.
        bool stream = S_ISREG(first.st_mode) || S_ISFIFO(first.st_mode) || S_ISSOCK(first.st_mode);
        return stream && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    // With one name found and the other missing they differ; with both missing only equal spelling
    // counts, and oneoutputfile() looks further.
    return !onefound && !otherfound && one == other;
}

// The folder and the last name of a path: "a/b" is "a" and "b", "b" is "." and "b".
static void splitpath(const std::string& path, std::string* folder, std::string* name) {
    // "/b" gives "/" and "b"; "a/" gives "a" and an empty name, which outputnameusable() refuses.
    size_t slash = path.find_last_of('/');
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symlink to nothing: where it points, relative to its own folder. The path itself when it
// is no such link (or after a few links, a loop).
static std::string danglingtarget(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < 8; hop++) {
        struct stat status;
        char target[4096];
        if (stat(at.c_str(), &status) == 0 || lstat(at.c_str(), &status) != 0 ||
            !S_ISLNK(status.st_mode)) {
            return at;
        }
        // readlink() adds no terminating zero, so the string is built from the length.
        ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
        if (length <= 0) {
            return at;
        }
        std::string folder, name, pointed(target, static_cast<size_t>(length));
        splitpath(at, &folder, &name);
        // "out/link" pointing to "new.png" becomes "out/new.png"; an absolute target replaces the
        // whole path.
        at = pointed[0] == '/' ? pointed : folder + "/" + pointed;
    }
    return at;
}

fileplace placein(const std::string& folder, const std::string& name) {
    fileplace place;
    struct stat status;
    place.name = name;
    if (stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        place.found = true;
        place.volume = status.st_dev;
        place.index = status.st_ino;
    }
    return place;
}

fileplace placeof(const std::string& path) {
    std::string folder, name;
    splitpath(danglingtarget(path), &folder, &name);
    return placein(folder, name);
}

bool sameplace(const fileplace& one, const fileplace& other) {
    return one.found && other.found && one.volume == other.volume && one.index == other.index &&
           one.name == other.name;
}

bool oneoutputfile(const std::string& one, const std::string& other) {
    if (samefile(one, other)) {
        return true;
    }
    struct stat status;
    // Both calls share one buffer because only their success matters here.
    bool bothfound = statusof(one, &status) && statusof(other, &status);
    bool standardoutput = namesstandardoutput(one) || namesstandardoutput(other);
    // If both exist, samefile() has already given the answer; places are compared only when at
    // least one is missing.
    return !bothfound && !standardoutput && sameplace(placeof(one), placeof(other));
}

bool outputnameusable(const std::string& path, std::string* reason) {
    std::string folder, name;
    splitpath(danglingtarget(path), &folder, &name);
    struct stat status;
    if (namesstandardoutput(path)) {
        return true;
    }
    if (stat(path.c_str(), &status) == 0) {
        // There already: a file, a device or a pipe, which opening will judge; not a folder.
        *reason = std::strerror(EISDIR);
        // The reason is filled in even when the answer is true, so it means something only after
        // false.
        return !S_ISDIR(status.st_mode);
    }
    if (name.empty() || name == "." || name == "..") {
        *reason = std::strerror(EISDIR);
        return false;
    }
    if (stat(folder.c_str(), &status) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    // A result of -1 (no limit, or none known) skips the name length check.
    long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (!S_ISDIR(status.st_mode)) {
        *reason = std::strerror(ENOTDIR);
    } else if ((longest > 0 && name.size() > size_t(longest)) || path.size() >= PATH_MAX) {
        *reason = std::strerror(ENAMETOOLONG);
    } else {
        return true;
    }
    return false;
}
