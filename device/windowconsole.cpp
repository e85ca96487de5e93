// The console in the window. Started from a desktop launcher (standard input not a terminal)
// with the window device, the program has no console anyone sees: the window opens at the
// help screen instead, shows each console screen (the help, the closing report) as text on
// the 16-colour screen, light grey on black in the console's own lines, and takes that
// screen's key itself. Standard output still gets every text. Keys then come from the
// window only, never from standard input.

#include "device/windowconsole.h"

#include <cstdint>
#include <string>
#include <vector>

#include "device/text/font.h"

struct consolewindowstate {
    bool tried = false;
    const backend* shown = nullptr;  // the window, open from the first console key on
    std::string text;                // the console's text since its last key, in code page 437
};

static consolewindowstate console;
static const backend* shower = nullptr;  // the backend that would show it, when wanted
static int16_t consolewidth = 0, consoleheight = 0;

void setconsolewindow(const backend* wanted, int16_t width, int16_t height) {
    shower = wanted;
    consolewidth = width;
    consoleheight = height;
}

static bool wanted() {
    return shower != nullptr;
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
    const int columns = consolewidth / 8;
    const int pitch = consoleheight / 25 < 8 ? 8 : consoleheight / 25;
    const int rows = consoleheight / pitch;
    std::vector<std::string> lines(1);
    for (char c : console.text) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (c != '\r' && static_cast<int>(lines.back().size()) < columns) {
            lines.back().push_back(c);
        }
    }
    size_t first = lines.size() > static_cast<size_t>(rows) ? lines.size() - rows : 0;
    pixels->assign(static_cast<size_t>(consolewidth) * consoleheight, 0);
    for (size_t line = first; line < lines.size(); line++) {
        int top = static_cast<int>(line - first) * pitch + (pitch - 8) / 2;
        for (size_t column = 0; column < lines[line].size(); column++) {
            const uint8_t* glyph = fontglyph(static_cast<uint8_t>(lines[line][column]));
            for (int row = 0; row < 8; row++) {
                uint8_t* pixel = pixels->data() + (top + row) * consolewidth + column * 8;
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
        if (shower->open(consolewidth, consoleheight)) {
            console.shown = shower;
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

// The closing report waits for a key, which only the title bar can tell without changing
// the report; the title shows it in the run's language.
void closeconsolewindow() {
    if (console.shown != nullptr && !console.text.empty()) {
        if (console.shown->caption != nullptr) {
            console.shown->caption("Pressione qualquer tecla para fechar");
        }
        consolewindowkey();
    }
    if (console.shown != nullptr) {
        console.shown->close();
    }
    console = consolewindowstate();
}
