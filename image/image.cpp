#include "image/image.h"

#include <cstdio>
#include <cstring>

#include "device/graphics.h"
#include "device/system/safefile.h"

// A device or a pipe (/dev/stdout, even while standard output is a file) is the place the
// caller means, whatever its name; a name ending in '/' names a folder, which no extension
// makes a file name (it would make the hidden "folder/.IMG").
static bool needsextension(const char* name) {
    size_t length = strlen(name);
    return strchr(name, '.') == nullptr && strcmp(name, "-") != 0 &&
           strncmp(name, "/dev/", 5) != 0 && (length == 0 || name[length - 1] != '/') &&
           !deviceorpipe(name);
}

std::string completedimagename(const char* name) {
    std::string completed = name;
    if (needsextension(name)) {
        completed += ".IMG";
    }
    return completed;
}

// A name without a dot gets ".IMG". The caller's buffer must hold the completed name and its
// terminator; when it cannot (or holds no terminator at all) the name is left alone and 0
// comes back, so nothing is written past the end of the buffer.
static int16_t completename(char* name, size_t size) {
    if (name == nullptr) {
        return 0;
    }
    size_t length = strnlen(name, size);
    if (length == size) {
        return 0;
    }
    if (!needsextension(name)) {
        return 1;
    }
    const char extension[] = ".IMG";
    if (size - length < sizeof extension) {
        return 0;
    }
    strcat(name, extension);
    return 1;
}

static int16_t writeimage(FILE* file) {
    int32_t width = getmaxx();
    int32_t height = getmaxy();
    for (int32_t y = 0; y <= height; ++y) {
        for (int32_t x = 0; x <= width; ++x) {
            int16_t color = getpixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
            if (putc(color & 0xFF, file) == EOF) {
                return 0;
            }
        }
    }
    return 1;
}

// A full disk or a failing close reports 0 (errno set) and leaves no half file: the file is
// written safely, under a temporary name renamed over it once whole (device/posix/posix.h).
int16_t saveimage(char* name, size_t size) {
    if (completename(name, size) == 0) {
        return 0;
    }
    safefile out;
    if (!opensafefile(name, &out)) {
        return 0;
    }
    bool written = writeimage(out.file) != 0;
    return closesafefile(&out, written) ? 1 : 0;
}

// The byte read is taken as a signed character, so the end of the file and a data byte 255
// both read as -1 and end the picture; a colour byte above 15 keeps only its low four bits on
// the screen.
static int16_t readbyte(FILE* file) {
    int value = getc(file) & 0xFF;
    return static_cast<int16_t>(value >= 0x80 ? value - 0x100 : value);
}

// The counter has 32 bits so that every pixel of the largest screen has its own position; the
// coordinates keep their low 16 bits, so a file of more than 65,536 rows starts again at the
// top. The counter itself wraps instead of overflowing on a file of more than 2^31 bytes.
static int16_t lowbits(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

static void paintfile(FILE* file) {
    int32_t rowlength = static_cast<int32_t>(getmaxx()) + 1;
    int32_t index = 0;
    for (int16_t color = readbyte(file); color != -1; color = readbyte(file)) {
        putpixel(lowbits(index % rowlength), lowbits(index / rowlength), color);
        index = static_cast<int32_t>(static_cast<uint32_t>(index) + 1u);
    }
}

// The file gives no size: the rows are laid out by the width of the screen in force, and
// loading paints over the picture there without clearing it.
int16_t loadimage(char* name, size_t size) {
    if (completename(name, size) == 0) {
        return 0;
    }
    FILE* file = fopen(name, "rb");
    if (file == nullptr) {
        return 0;
    }
    paintfile(file);
    fclose(file);
    return 1;
}
