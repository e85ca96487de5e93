// The console in the window. Started from a desktop launcher (standard input not a terminal)
// with the window device, the program has no console anyone sees: the window opens at the
// help screen instead, shows each console screen (the help, the closing report) as text on
// the 16-colour screen, light grey on black in the console's own lines, and takes that
// screen's key itself. Standard output still gets every text. Keys then come from the
// window only, never from standard input.

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "device/backend.h"
#include "device/device.h"
#include "device/internal.h"
#include "device/text/font.h"
#include "device/windowloader.h"

struct consolewindowstate {
    bool tried = false;
    const backend* shown = nullptr;  // the window, open from the first console key on
    int16_t width = 0, height = 0;
    std::string text;  // the console's text since its last key, in code page 437
};

static consolewindowstate console;

static bool wanted() {
    const devicesettings& settings = currentdevicesettings();
    return !isatty(0) && settings.keys == nullptr && !backendoverridden() &&
           (std::strcmp(settings.device, "window") == 0 ||
            std::strcmp(settings.device, "auto") == 0);
}

const backend* consolewindow() {
    return console.shown;
}

bool consolewindowrefused() {
    return console.tried && console.shown == nullptr;
}

void consolewindowwrite(const char* text, size_t length) {
    if (console.shown != nullptr || (!console.tried && wanted())) {
        console.text.append(text, length);
    }
}

// A console of 25 lines at most, as the text modes had: each line a row of 8 x 8 characters
// in the middle of its band; the last lines when there are more.
static void drawconsole(std::vector<uint8_t>* pixels) {
    const int columns = console.width / 8;
    const int pitch = console.height / 25 < 8 ? 8 : console.height / 25;
    const int rows = console.height / pitch;
    std::vector<std::string> lines(1);
    for (char c : console.text) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (c != '\r' && static_cast<int>(lines.back().size()) < columns) {
            lines.back().push_back(c);
        }
    }
    size_t first = lines.size() > static_cast<size_t>(rows) ? lines.size() - rows : 0;
    pixels->assign(static_cast<size_t>(console.width) * console.height, 0);
    for (size_t line = first; line < lines.size(); line++) {
        int top = static_cast<int>(line - first) * pitch + (pitch - 8) / 2;
        for (size_t column = 0; column < lines[line].size(); column++) {
            const uint8_t* glyph = fontglyph(static_cast<uint8_t>(lines[line][column]));
            for (int row = 0; row < 8; row++) {
                uint8_t* pixel = pixels->data() + (top + row) * console.width + column * 8;
                for (int bit = 0; bit < 8; bit++) {
                    if (glyph[row] & (0x80 >> bit)) {
                        pixel[bit] = 7;
                    }
                }
            }
        }
    }
}

// Opens the window at the first console key when it is wanted; once only.
bool consolewindowopen() {
    if (!console.tried && wanted()) {
        console.tried = true;
        const devicesettings& settings = currentdevicesettings();
        console.width = adapterwidth(settings.adapter);
        console.height = adapterheight(settings.adapter);
        if (windowloaderbackend.open(console.width, console.height)) {
            console.shown = &windowloaderbackend;
        } else {
            console.text.clear();
        }
    }
    return console.shown != nullptr;
}

int consolewindowkey() {
    std::vector<uint8_t> pixels;
    drawconsole(&pixels);
    console.shown->present(pixels.data());
    console.text.clear();
    return console.shown->readkey();
}

void closeconsolewindow() {
    if (console.shown != nullptr && !console.text.empty()) {
        consolewindowkey();
    }
    if (console.shown != nullptr) {
        console.shown->close();
    }
    console = consolewindowstate();
}
