/*
 * Finds the folder for pictures and creates new files without touching existing ones. The folder
 * comes from the user's XDG configuration when it names a usable one, else from Pictures under the
 * home folder, else it is "".
 */
#include "device/system/screenshots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "device/posix/userdirs.h"

static std::string environmentvalue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

static bool isfolder(const std::string& path) {
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

static std::string filetext(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const char folderseparator = '/';

std::string picturesfolder() {
    std::string home = withouttrailingslashes(environmentvalue("HOME"));
    std::string config = environmentvalue("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset.
    if (config.empty() || config[0] != '/') {
        config = home.empty() ? "" : home + "/.config";
    }
    if (!config.empty()) {
        std::string named = xdgpicturesfolder(filetext(config + "/user-dirs.dirs"), home);
        // An entry equal to the home folder is passed over; both sides have lost their trailing
        // slashes, so "$HOME/" matches too.
        if (named != home && isfolder(named)) {
            return named;
        }
    }
    if (!home.empty() && isfolder(home + "/Pictures")) {
        return home + "/Pictures";
    }
    return "";
}

int makenewfile(const std::string& path) {
    // O_EXCL makes a taken name fail with EEXIST.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}
