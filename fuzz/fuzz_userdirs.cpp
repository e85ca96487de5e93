#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/posix/userdirs.h"

// user-dirs.dirs files of any bytes. Besides surviving them, the parser must name only a
// folder under the home folder or an absolute one, and read back every absolute path (and
// every path under $HOME/) that is written in the file's own quoting.

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "user-dirs.dirs: %s\n", what);
    std::abort();
}

std::string quoted(const std::string& path) {
    std::string line = "XDG_PICTURES_DIR=\"";
    for (char c : path) {
        if (c == '"' || c == '\\') {
            line += '\\';
        }
        line += c;
    }
    return line + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string home = "/home/u";
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string named = xdgpicturesfolder(text, home);
    if (!named.empty() && named[0] != '/') {
        fail("a folder that is not absolute");
    }
    if (named.size() > 1 && named.back() == '/') {
        fail("a folder with a slash at its end");
    }
    if (named.size() > text.size() + home.size()) {
        fail("a folder longer than the file could name");
    }
    std::string line = text.substr(0, text.find('\n'));
    std::string entry = xdgpicturesentry(line, home);
    if (!entry.empty() && entry[0] != '/') {
        fail("an entry that is not absolute");
    }
    std::string path = "/" + line;
    if (xdgpicturesentry(quoted(path), home) != path) {
        fail("an absolute path does not read back");
    }
    if (xdgpicturesentry(quoted("$HOME/" + line), home) != home + "/" + line) {
        fail("a path under $HOME does not read back");
    }
    if (xdgpicturesfolder(text + "\n" + quoted(path) + "\n", home) !=
        withouttrailingslashes(path)) {
        fail("the last entry of a file is not the one taken");
    }
    return 0;
}
