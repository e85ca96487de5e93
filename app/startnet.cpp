/*
 * Reads a net file into a static net and copies that into the control net at each start that asks
 * for it. A flag, raised once the whole text has parsed, decides between the kept net and the
 * viewer's own. Failures at any step become one message on standard error and a false result. The
 * read must come before the start state is set, or the start finds no net to use.
 */
#include "app/startnet.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/system/errortext.h"
#include "device/text/excerpt.h"
#include "surface/netfile.h"
#include "surface/surface.h"

static controlnettype filenet;
static bool haveread = false;

// A net file is nine short lines: anything much larger is no net file, and is not read whole.
static const size_t largestnetfile = 1 << 20;

static bool refuse(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return false;
}

// The whole text of the file, at most largestnetfile bytes; false with the reason.
static bool readtext(const char* path, std::string* text, std::string* reason) {
    bool standardinput = std::strcmp(path, "-") == 0;
    struct stat status;
    // On POSIX systems fopen can open a folder for reading and fail only at the first fread, so
    // folders are caught here.
    if (!standardinput && stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        *reason = "it is a folder";
        return false;
    }
    FILE* file = standardinput ? stdin : std::fopen(path, "rb");
    if (file == nullptr) {
        *reason = systemerrortext(errno);
        return false;
    }
    char buffer[65536];
    size_t got = 0;
    // The size is tested before each read, so the text may pass the limit by up to one buffer.
    // That excess marks the file as too large: 1048576 bytes pass, 1048577 do not.
    while (text->size() <= largestnetfile &&
           (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text->append(buffer, got);
    }
    bool failed = std::ferror(file) != 0;
    // Kept now because fclose may change errno.
    int error = errno;
    if (!standardinput) {
        std::fclose(file);
    }
    if (failed) {
        *reason = systemerrortext(error);
        return false;
    }
    if (text->size() > largestnetfile) {
        *reason = "larger than 1 MiB, which no net file is";
        return false;
    }
    return true;
}

bool readstartnet(const char* program, const char* path) {
    std::string name = std::strcmp(path, "-") == 0 ? "standard input" : path;
    std::string text, reason;
    if (!readtext(path, &text, &reason)) {
        return refuse(program, "cannot read the net file " + escapedtext(name) + ": " + reason);
    }
    netproblem problem;
    if (!readnet(text, &filenet, &problem)) {
        if (problem.line == 0) {
            return refuse(program, escapedtext(name) + ": " + problem.what);
        }
        const size_t first = problem.text.find_first_not_of(" \t");
        std::string line = first == std::string::npos ? "" : problem.text.substr(first);
        return refuse(program, escapedtext(name) + ", line " + std::to_string(problem.line) +
                                   " \"" + excerptedtext(line) + "\": " + problem.what);
    }
    haveread = true;
    return true;
}

void forgetstartnet() {
    // The flag alone is enough: filenet keeps its old points, but usestartnet no longer looks at
    // them.
    haveread = false;
}

bool usestartnet() {
    if (!haveread) {
        return false;
    }
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            controlnet()[i][j] = filenet[i][j];
        }
    }
    return true;
}
