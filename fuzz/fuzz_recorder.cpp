#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/contract/adapters.h"
#include "device/contract/settings.h"
#include "device/recorder.h"

// The recording fed any drawing calls and frames, on each adapter's screen: the GIF and the
// SVG frames must be written whole. The GIF must decode (giflib) to the screen's size, one
// image a frame, each drawn over the last giving the frame's pixels; each SVG frame must be
// a whole SVG file.
//
// Byte 0: the adapter (mod 3). Then calls of six bytes: the call (mod 6: line, pixel,
// character, clearing, a rectangle of the screen painted, the frame's end), then its
// numbers (coordinates taken anywhere in 16 bits, colours mod 16 and beyond).

namespace {

std::string folder;

void fail(const char* what) {
    std::fprintf(stderr, "recorder: %s\n", what);
    std::abort();
}

int16_t number(const uint8_t* bytes) {
    return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

// The frames of the GIF drawn one over another; the colour numbers of the last.
std::vector<uint8_t> decodedscreen(const std::string& path, const adapter& shown, int frames) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        fail("the GIF does not decode");
    }
    if (gif->SWidth != shown.width || gif->SHeight != shown.height || gif->ImageCount != frames) {
        fail("the GIF's size or its number of frames is not the run's");
    }
    std::vector<uint8_t> screen(static_cast<size_t>(shown.width) * shown.height, 0);
    for (int k = 0; k < gif->ImageCount; k++) {
        const GifImageDesc& place = gif->SavedImages[k].ImageDesc;
        if (place.Left < 0 || place.Top < 0 || place.Left + place.Width > shown.width ||
            place.Top + place.Height > shown.height) {
            fail("a frame outside the screen");
        }
        for (int y = 0; y < place.Height; y++) {
            std::memcpy(&screen[static_cast<size_t>(place.Top + y) * shown.width + place.Left],
                        gif->SavedImages[k].RasterBits + static_cast<size_t>(y) * place.Width,
                        static_cast<size_t>(place.Width));
        }
    }
    DGifCloseFile(gif, &error);
    return screen;
}

void checksvg(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        fail("an SVG frame is missing");
    }
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    std::fclose(file);
    static const char ending[] = "</svg>\n";
    if (text.find("<svg") == std::string::npos || text.size() < sizeof ending ||
        text.compare(text.size() - (sizeof ending - 1), sizeof ending - 1, ending) != 0) {
        fail("an SVG frame is not a whole SVG file");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) {
        char pattern[] = "/tmp/fuzz_recorder_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            fail("no scratch folder");
        }
        folder = pattern;
    }
    if (size < 1) {
        return 0;
    }
    const adapter& shown = adapters[data[0] % adaptercount];
    std::string gif = folder + "/run.gif", svg = folder + "/svg";
    mkdir(svg.c_str(), 0755);
    devicesettings settings;
    settings.adapter = shown.kind;
    settings.recordpath = gif.c_str();
    settings.svgdir = svg.c_str();
    settings.recorddelay = 100;  // the frames' times are the run's, not the clock's
    std::string error;
    if (!startrecording(settings, &error)) {
        fail(error.c_str());
    }
    recordopen(shown.width, shown.height, nullptr);
    std::vector<uint8_t> pixels(static_cast<size_t>(shown.width) * shown.height, 0);
    std::vector<uint8_t> lastframe;
    long frames = 0;
    for (size_t at = 1; at + 6 <= size; at += 6) {
        const uint8_t* call = data + at;
        int16_t x = number(call + 1), y = number(call + 3);
        uint8_t color = call[5];
        switch (call[0] % 6) {
            case 0:
                recordline(x, y, static_cast<int16_t>(x + color), number(call + 2), color & 15);
                break;
            case 1:
                recordpixel(x, y, color & 15);
                break;
            case 2:
                recordcharacter(x, y, color, call[2] & 15);
                break;
            case 3:
                recordclear();
                break;
            case 4: {
                int left = call[1] % shown.width, top = call[3] % shown.height;
                for (int row = top; row < shown.height && row < top + call[2]; row++) {
                    for (int column = left; column < shown.width && column < left + call[4];
                         column++) {
                        pixels[static_cast<size_t>(row) * shown.width + column] = color & 15;
                    }
                }
                break;
            }
            default:
                recordframe(pixels.data(), ++frames);
                lastframe = pixels;
                break;
        }
    }
    recordclose();
    int status = stoprecording();
    if (frames == 0) {
        if (status != 1 || access(gif.c_str(), F_OK) == 0) {
            fail("a recording without frames was kept");
        }
        return 0;
    }
    if (status != 0) {
        fail("the recording could not be written");
    }
    if (decodedscreen(gif, shown, static_cast<int>(frames)) != lastframe) {
        fail("the GIF's last frame is not the screen's");
    }
    for (long k = 1; k <= frames; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04ld.svg", k);
        checksvg(svg + name);
        unlink((svg + name).c_str());
    }
    unlink(gif.c_str());
    return 0;
}
