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
#include "device/outputs.h"
#include "device/png/png.h"
#include "device/recorder.h"
#include "device/system/errortext.h"
#include "device/system/files.h"
#include "image/image.h"

// Files of bezierplot. Every output goes through the device's safe writing: a temporary file
// beside the final one, renamed over it only when complete, so a full disk or a bad path
// never leaves a half-written file and an older file of that name survives a failed write.

static int fail(const std::string& message) {
    fprintf(stderr, "bezierplot: %s\n", message.c_str());
    return plotfailed;
}

static int failwith(const std::string& message, int error) {
    return fail(message + ": " + systemerrortext(error));
}

int savepngfile(const char* path) {
    std::string error;
    return writescreenpng(path, screenpixels(), static_cast<int16_t>(getmaxx() + 1),
                          static_cast<int16_t>(getmaxy() + 1), &error) != 0
               ? plotdone
               : fail(error);
}

int savesvgfile(const char* path) {
    std::string error;
    return writescreensvg(path, &error) != 0 ? plotdone : fail(error);
}

int saveimgfile(const char* path) {
    std::string name = completedimagename(path);
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    errno = 0;
    if (saveimage(buffer.data(), buffer.size()) == 0) {
        return errno != 0 ? failwith("cannot write " + name, errno) : fail("cannot write " + name);
    }
    return plotdone;
}

static void addfile(std::vector<namedfile>* files, const char* option, const char* path,
                    bool image) {
    if (path != nullptr) {
        files->push_back({option, image ? completedimagename(path) : std::string(path)});
    }
}

int checkfilenames(const plotoptions& options) {
    std::vector<namedfile> inputs, outputs;
    bool imgtopng = options.conversion == conversionimgtopng;
    bool pngtoimg = options.conversion == conversionpngtoimg;
    const char* conversion = imgtopng ? "--img-to-png" : "--png-to-img";
    if (options.conversion != conversionnone) {
        addfile(&inputs, conversion, options.input, imgtopng);
        addfile(&outputs, conversion, options.output, pngtoimg);
    }
    addfile(&outputs, "--img", options.imgpath, true);
    addfile(&outputs, "--png", options.pngpath, false);
    addfile(&outputs, "--svg", options.svgpath, false);
    addfile(&outputs, "--obj", options.objpath, false);
    addfile(&outputs, "--stl", options.stlpath, false);
    addfile(&outputs, "--trace", options.tracepath, false);
    if (options.netpath != nullptr && strcmp(options.netpath, "-") != 0) {
        addfile(&inputs, "--net", options.netpath, false);
    }
    std::string fault = outputfault(outputs, inputs);
    if (!fault.empty()) {
        fprintf(stderr, "bezierplot: %s\n", fault.c_str());
        return plotbadoption;
    }
    return plotdone;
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
    // The size is checked from the header, before a pixel is decoded.
    if (readscreenpng(input, &pixels, &width, &height, &error, static_cast<int16_t>(getmaxx() + 1),
                      static_cast<int16_t>(getmaxy() + 1)) == 0) {
        return fail(error);
    }
    paintscreen(pixels, width, height);
    return saveimgfile(output);
}
