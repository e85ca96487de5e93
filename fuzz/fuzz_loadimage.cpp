#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/graphics.h"
#include "image/image.h"

// loadimage on any file, on each adapter's screen, with names that need the ".IMG" ending
// and buffers with and without room for it. The screen afterwards must be what the bytes
// paint, worked out here on a copy: byte k at x = k mod width and y = k div width taken to 16
// bits, its low four bits, until the end of the file or the first byte 255; every other
// pixel as it was.
//
// Byte 0: the adapter (mod 3), and a huge file when its top five bits are all set (the rest
// repeated past 65,536 rows of 640, where y wraps to the top). Byte 1: room left in the name
// buffer (mod 8; the ending needs four) and, with bit 3, a name that already has a dot. The
// rest: the file. A huge file takes seconds, so only the first of a run is made huge;
// the others are read as they come, and the fuzzer's time goes to files of every other kind.

namespace {

const size_t hugesize = 65536u * 640u + 3 * 640u + 17;
int hugeleft = 1;

std::string folder;

void fail(const char* what) {
    std::fprintf(stderr, "loadimage: %s\n", what);
    std::abort();
}

void openscreen(adapterkind adapter) {
    devicesettings settings;
    settings.device = "headless";
    settings.adapter = adapter;
    if (startdevice(settings) != -1) {
        fail("the headless device does not start");
    }
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != 0) {
        fail("headless graphics do not open");
    }
}

// A picture that loading must leave alone where the file does not reach.
void paintbackground(int16_t width, int16_t height) {
    for (int16_t y = 0; y < height; y += 7) {
        for (int16_t x = 0; x < width; x += 5) {
            putpixel(x, y, static_cast<int16_t>(1 + (x + y) % 15));
        }
    }
}

void paintexpected(const std::vector<uint8_t>& file, int16_t width, int16_t height,
                   std::vector<uint8_t>* screen) {
    for (size_t k = 0; k < file.size() && file[k] != 0xFF; k++) {
        uint64_t row = k / static_cast<size_t>(width);
        int32_t y = static_cast<int16_t>(static_cast<uint16_t>(row & 0xFFFF));
        if (y >= 0 && y < height) {
            (*screen)[static_cast<size_t>(y) * width + k % width] = file[k] & 15;
        }
    }
}

void writefile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        fail("the test file cannot be written");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/fuzz_loadimage_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        fail("no scratch folder");
    }
    folder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    adapterkind adapter = static_cast<adapterkind>(data[0] % 3);
    bool huge = (data[0] & 0xF8) == 0xF8 && hugeleft > 0;
    size_t room = data[1] % 8;
    bool dotted = (data[1] & 8) != 0;
    std::vector<uint8_t> file(data + 2, data + size);
    if (huge && !file.empty()) {
        hugeleft--;
        while (file.size() < hugesize) {
            file.insert(file.end(), data + 2, data + size);
        }
    }

    std::string given = folder + (dotted ? "/picture.dat" : "/picture");
    std::string completed = dotted ? given : given + ".IMG";
    bool fits = dotted || room >= 4;
    std::vector<char> name(given.begin(), given.end());
    name.resize(given.size() + 1 + room, 'Z');
    name[given.size()] = 0;
    writefile(completed, file);

    openscreen(adapter);
    int16_t width = static_cast<int16_t>(getmaxx() + 1);
    int16_t height = static_cast<int16_t>(getmaxy() + 1);
    paintbackground(width, height);
    std::vector<uint8_t> expected(screenpixels(), screenpixels() + size_t(width) * height);
    if (fits) {
        paintexpected(file, width, height, &expected);
    }

    int16_t result = loadimage(name.data(), name.size());
    if (result != (fits ? 1 : 0)) {
        fail("the result is not 1 for a file opened, 0 for a name without room");
    }
    if (std::strcmp(name.data(), fits ? completed.c_str() : given.c_str()) != 0) {
        fail("the name is not completed exactly when there is room");
    }
    if (std::memcmp(screenpixels(), expected.data(), expected.size()) != 0) {
        fail("the screen is not what the file's bytes paint");
    }
    closegraph();
    stopdevice();
    unlink(completed.c_str());
    return 0;
}
