// The canvas backend: the program compiled to WebAssembly, shown in a web page.
// Supplies: complete frames, handed to the page's 2D canvas as colour numbers (the page
// paints them with putImageData, so that the pixels can be read back); keys typed on the
// page or on its buttons, as key-script words; the console is the page's text panel.
// Lacks: a terminal and files of its own; keys wait through Asyncify, so the program must be
// linked with -sASYNCIFY.
// Needs: the page's object as Module.page with open(width, height), present(pixels, width,
// height), close() and keyarrives() (a promise kept when canvastype() has queued a key).

#include "device/canvas/canvas.h"

#include <emscripten.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "device/keys/keyscript.h"
#include "device/palette.h"

namespace {

struct canvasstate {
    int16_t width = 0, height = 0;
    std::deque<int> waiting;  // keys typed, not yet read, in the readkey() encoding
    std::string session;      // every key read so far, as key-script words
};

canvasstate canvas;

}  // namespace

// clang-format off
EM_JS(int, pageshown, (), { return Module.page ? 1 : 0; });
EM_JS(void, pageopen, (int width, int height), { Module.page.open(width, height); });
EM_JS(void, pagepresent, (const uint8_t* pixels, int width, int height), {
    Module.page.present(HEAPU8.subarray(pixels, pixels + width * height), width, height);
});
EM_JS(void, pageclose, (), { Module.page.close(); });
EM_ASYNC_JS(void, pagewaitkey, (), { await Module.page.keyarrives(); });
// clang-format on

// Under node (the tests) there is no page, and auto passes the canvas by.
static const char* canvasrefusal() {
    return pageshown() ? nullptr : "no web page around the program";
}

static int canvasopen(int16_t width, int16_t height) {
    canvas.width = width;
    canvas.height = height;
    pageopen(width, height);
    return 1;
}

static void canvaspresent(const uint8_t* pixels) {
    pagepresent(pixels, canvas.width, canvas.height);
}

static void recordkey(int key) {
    std::string word = key >= keyextended
                           ? keyscriptword(0, static_cast<int16_t>(key - keyextended))
                           : keyscriptword(static_cast<int16_t>(key), -1);
    if (word.empty()) {
        return;
    }
    if (!canvas.session.empty()) {
        canvas.session += ' ';
    }
    canvas.session += word;
}

// Also the console's key source: the help screen waits on the page like the key loop.
static int canvasreadkey() {
    while (canvas.waiting.empty()) {
        pagewaitkey();
    }
    int key = canvas.waiting.front();
    canvas.waiting.pop_front();
    recordkey(key);
    return key;
}

static void canvasclose() {
    pageclose();
}

const backend canvasbackend = {
    .name = "canvas",
    .description = "shows the screen in the web page around the program",
    .open = canvasopen,
    .present = canvaspresent,
    .close = canvasclose,
    .readkey = canvasreadkey,
    .automatic = true,
    .refusal = canvasrefusal,
    .consolekey = canvasreadkey,
};

// Called by the page.
extern "C" {

// Queues the keys of a key script (one word for a key typed, a whole script for a shared
// link). 1 when every word is a key, else 0 and nothing queued.
EMSCRIPTEN_KEEPALIVE int canvastype(const char* script) {
    std::vector<uint8_t> codes;
    std::string badword;
    if (!parsekeyscript(script, &codes, &badword)) {
        return 0;
    }
    for (size_t k = 0; k < codes.size(); k++) {
        bool pair = codes[k] == 0 && k + 1 < codes.size();
        canvas.waiting.push_back(pair ? keyextended + codes[++k] : codes[k]);
    }
    return 1;
}

// The code of the key a word names, in the readkey() encoding (keyextended + second code for
// a key of two codes); -1 when the word is not one key. The page shows the plain character
// that has the same code beside its buttons.
EMSCRIPTEN_KEEPALIVE int canvaskeycode(const char* word) {
    std::vector<uint8_t> codes;
    std::string badword;
    if (!parsekeyscript(word, &codes, &badword) || codes.empty()) {
        return -1;
    }
    if (codes[0] == 0 && codes.size() == 2) {
        return keyextended + codes[1];
    }
    return codes.size() == 1 ? codes[0] : -1;
}

// The keys read so far, as a key script that replays the session.
EMSCRIPTEN_KEEPALIVE const char* canvassession() {
    return canvas.session.c_str();
}

// The 16 colours as red, green and blue bytes, for painting and for PNG files.
EMSCRIPTEN_KEEPALIVE const uint8_t* canvaspalette() {
    return &vgapalette[0][0];
}
}
