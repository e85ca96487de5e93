#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/plot.h"
#include "device/graphics.h"
#include "device/png.h"
#include "image/image.h"

// Files of bezierplot. A write goes to a temporary file beside the final one and is renamed
// over it only when complete, so a full disk or a bad path never leaves a half-written file
// and an older file of that name survives a failed write.

static int fail(const std::string& message) {
    fprintf(stderr, "bezierplot: %s\n", message.c_str());
    return plotfailed;
}

static int failwith(const std::string& message, int error) {
    return fail(message + ": " + strerror(error));
}

std::string completedimagename(const char* name) {
    std::string completed = name;
    if (completed.find('.') == std::string::npos) {
        completed += ".IMG";
    }
    return completed;
}

static bool createtemporary(const std::string& path, std::string* temporary) {
    std::vector<char> pattern(path.begin(), path.end());
    const char suffix[] = ".tmp-XXXXXX";
    pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
    int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        return false;
    }
    close(descriptor);
    temporary->assign(pattern.data());
    return true;
}

// mkstemp makes the file private; the finished file gets the permissions any new file would.
static void ordinarypermissions(const std::string& path) {
    mode_t mask = umask(0);
    umask(mask);
    chmod(path.c_str(), 0666 & ~mask);
}

static int settle(const std::string& temporary, const std::string& path) {
    ordinarypermissions(temporary);
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        return failwith("cannot write " + path, error);
    }
    return plotdone;
}

int savepngfile(const char* path) {
    std::string temporary;
    if (!createtemporary(path, &temporary)) {
        return failwith(std::string("cannot write ") + path, errno);
    }
    std::string error;
    if (writescreenpng(temporary.c_str(), screenpixels(), static_cast<int16_t>(getmaxx() + 1),
                       static_cast<int16_t>(getmaxy() + 1), &error) == 0) {
        unlink(temporary.c_str());
        return fail(std::string("cannot write ") + path + ": " + error);
    }
    return settle(temporary, path);
}

// The temporary name holds a dot, so saveimage takes it as it stands; the completion has
// been applied to the final name already.
int saveimgfile(const char* path) {
    std::string name = completedimagename(path);
    std::string temporary;
    if (!createtemporary(name, &temporary)) {
        return failwith("cannot write " + name, errno);
    }
    std::vector<char> buffer(temporary.begin(), temporary.end());
    buffer.push_back('\0');
    errno = 0;
    if (saveimage(buffer.data(), buffer.size()) == 0) {
        int error = errno;
        unlink(temporary.c_str());
        return error != 0 ? failwith("cannot write " + name, error) : fail("cannot write " + name);
    }
    return settle(temporary, name);
}

// Only a regular file is read: fopen accepts a folder on this system and getc would then
// report its error as an empty file.
static int checkinput(const std::string& path, off_t* size) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        return failwith("cannot read " + path, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return fail("cannot read " + path + ": it is a folder");
    }
    if (!S_ISREG(status.st_mode)) {
        return fail("cannot read " + path + ": not a regular file");
    }
    if (access(path.c_str(), R_OK) != 0) {
        return failwith("cannot read " + path, errno);
    }
    *size = status.st_size;
    return plotdone;
}

static std::string screensize() {
    return std::to_string(getmaxx() + 1) + " x " + std::to_string(getmaxy() + 1);
}

// An image file has no header, so only its length and its bytes tell whether it is one:
// exactly one colour number 0 to 15 for every pixel of the adapter's screen.
static int checkimage(const std::string& path, off_t size) {
    off_t expected = static_cast<off_t>(getmaxx() + 1) * (getmaxy() + 1);
    if (size != expected) {
        return fail(path + " has " + std::to_string(size) + " bytes, but an image of the " +
                    screensize() + " screen (--adapter) has " + std::to_string(expected));
    }
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return failwith("cannot read " + path, errno);
    }
    long offset = 0;
    int byte = 0;
    while ((byte = getc(file)) != EOF && byte < 16) {
        offset = offset + 1;
    }
    bool readerror = ferror(file) != 0;
    fclose(file);
    if (readerror) {
        return fail("cannot read " + path);
    }
    if (byte != EOF) {
        return fail(path + " is not a screen image: byte " + std::to_string(offset) + " is " +
                    std::to_string(byte) + ", not a colour number 0 to 15");
    }
    return plotdone;
}

int converttopng(const char* input, const char* output) {
    std::string name = completedimagename(input);
    off_t size = 0;
    if (checkinput(name, &size) != plotdone || checkimage(name, size) != plotdone) {
        return plotfailed;
    }
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (loadimage(buffer.data(), buffer.size()) == 0) {
        return failwith("cannot read " + name, errno);
    }
    return savepngfile(output);
}

static void paintscreen(const std::vector<uint8_t>& pixels, int16_t width, int16_t height) {
    for (int16_t y = 0; y < height; ++y) {
        for (int16_t x = 0; x < width; ++x) {
            putpixel(x, y, pixels[static_cast<size_t>(y) * width + x]);
        }
    }
}

int converttoimg(const char* input, const char* output) {
    off_t size = 0;
    if (checkinput(input, &size) != plotdone) {
        return plotfailed;
    }
    std::vector<uint8_t> pixels;
    int16_t width = 0;
    int16_t height = 0;
    std::string error;
    if (readscreenpng(input, &pixels, &width, &height, &error) == 0) {
        return fail(std::string("cannot read ") + input + ": " + error);
    }
    if (width != getmaxx() + 1 || height != getmaxy() + 1) {
        return fail(std::string(input) + " is " + std::to_string(width) + " x " +
                    std::to_string(height) + ", not the " + screensize() +
                    " of the screen (--adapter)");
    }
    paintscreen(pixels, width, height);
    return saveimgfile(output);
}
