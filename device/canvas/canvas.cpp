// The canvas backend: the program compiled to WebAssembly, shown in a web page.
// Supplies: complete frames, handed to the page's 2D canvas as colour numbers (the page
// paints them with putImageData, so that the pixels can be read back); keys typed on the
// page or on its buttons, as key-script words; the console is the page's text panel.
// Lacks: a terminal and files of its own; keys wait through Asyncify, so the program must be
// linked with -sASYNCIFY.
// Needs: the page's object as Module.page with open(width, height), present(pixels, width,
// height, superseded), close(), keyarrives() (a promise kept when canvastype() has queued a
// key) and yieldtobrowser() (a promise kept once the browser has had its turn).

#include "device/canvas/canvas.h"

#include <emscripten.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "device/adapters.h"
#include "device/keys/keyscript.h"
#include "device/layout/layout.h"
#include "device/palette.h"
#include "device/text/excerpt.h"

namespace {

// The most keys waiting at once: a shared link's whole script, or keys typed faster than
// they are drawn.
const int mostwaitingkeys = 4096;
// Keys queued together are read in slices of this many milliseconds, the browser getting
// its turn between them, so that a long link never holds the page: it paints, scrolls and
// answers as the keys are replayed.
const double slicemilliseconds = 16;

struct canvasstate {
    int16_t width = 0, height = 0;
    std::deque<int> waiting;      // keys typed, not yet read, in the readkey() encoding
    std::string session;          // every key read so far, as key-script words
    size_t beforelastkey = 0;     // the session's length before the last key read
    bool closed = false;          // the graphics are closed: the last key ended them
    std::string shared;           // what canvassession() last handed out
    std::string badword;          // the first bad word of the last script refused
    double slicestart = 0;        // emscripten_get_now() when the browser last had its turn
    int place[4] = {0, 0, 0, 0};  // what canvasplace() last worked out
};

canvasstate canvas;

}  // namespace

// clang-format off
EM_JS(int, pageshown, (), { return Module.page ? 1 : 0; });
EM_JS(void, pageopen, (int width, int height), { Module.page.open(width, height); });
EM_JS(void, pagepresent, (const uint8_t* pixels, int width, int height, int superseded), {
    Module.page.present(HEAPU8.subarray(pixels, pixels + width * height), width, height,
                        superseded !== 0);
});
EM_JS(void, pageclose, (), { Module.page.close(); });
EM_ASYNC_JS(void, pagewaitkey, (), { await Module.page.keyarrives(); });
EM_ASYNC_JS(void, pageyield, (), { await Module.page.yieldtobrowser(); });
// clang-format on

// Under node (the tests) there is no page, and auto passes the canvas by.
static const char* canvasrefusal() {
    return pageshown() ? nullptr : "no web page around the program";
}

static int canvasopen(int16_t width, int16_t height) {
    canvas.width = width;
    canvas.height = height;
    canvas.closed = false;
    pageopen(width, height);
    return 1;
}

// A frame with keys still waiting is superseded before long: the page may paint only the
// latest of several.
static void canvaspresent(const uint8_t* pixels) {
    pagepresent(pixels, canvas.width, canvas.height, canvas.waiting.empty() ? 0 : 1);
}

static void recordkey(int key) {
    canvas.beforelastkey = canvas.session.size();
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
    if (canvas.waiting.empty()) {
        while (canvas.waiting.empty()) {
            pagewaitkey();
        }
        canvas.slicestart = emscripten_get_now();
    } else if (emscripten_get_now() - canvas.slicestart >= slicemilliseconds) {
        pageyield();
        canvas.slicestart = emscripten_get_now();
    }
    int key = canvas.waiting.front();
    canvas.waiting.pop_front();
    recordkey(key);
    return key;
}

static void canvasclose() {
    canvas.closed = true;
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

// A script of length bytes as key codes; a NUL byte, where a C string would end, belongs to
// a bad word like any other control byte.
static bool scriptcodes(const char* script, int length, std::vector<uint8_t>* codes,
                        std::string* badword) {
    size_t size = length < 0 ? 0 : static_cast<size_t>(length);
    size_t nul = std::strlen(script);
    if (nul >= size) {
        return parsekeyscript(script, codes, badword) != 0;
    }
    size_t wordstart = nul;
    while (wordstart > 0 && !std::isspace(static_cast<unsigned char>(script[wordstart - 1]))) {
        wordstart--;
    }
    if (!parsekeyscript(std::string(script, wordstart).c_str(), codes, badword)) {
        return false;
    }
    size_t wordend = nul;
    while (wordend < size && !std::isspace(static_cast<unsigned char>(script[wordend]))) {
        wordend++;
    }
    *badword = std::string(script + wordstart, wordend - wordstart);
    return false;
}

// Called by the page.
extern "C" {

// Queues the keys of a key script of length bytes (one word for a key typed, a whole script
// for a shared link). Returns the number of keys queued; -1 when a word is not a key
// (canvasbadword() names it), -2 when the keys would be more than mostwaitingkeys waiting;
// in both cases nothing is queued.
EMSCRIPTEN_KEEPALIVE int canvastype(const char* script, int length) {
    std::vector<uint8_t> codes;
    if (!scriptcodes(script, length, &codes, &canvas.badword)) {
        return -1;
    }
    std::vector<int> keys;
    for (size_t k = 0; k < codes.size(); k++) {
        bool pair = codes[k] == 0 && k + 1 < codes.size();
        keys.push_back(pair ? keyextended + codes[++k] : codes[k]);
    }
    if (canvas.waiting.size() + keys.size() > static_cast<size_t>(mostwaitingkeys)) {
        return -2;
    }
    canvas.waiting.insert(canvas.waiting.end(), keys.begin(), keys.end());
    return static_cast<int>(keys.size());
}

// The first bad word of the script canvastype() last refused, as a message may show it: an
// excerpt, its control bytes escaped.
EMSCRIPTEN_KEEPALIVE const char* canvasbadword() {
    static std::string shown;
    shown = excerptedtext(canvas.badword);
    return shown.c_str();
}

// The keys typed and not yet read, and the most that may wait.
EMSCRIPTEN_KEEPALIVE int canvaswaiting() {
    return static_cast<int>(canvas.waiting.size());
}

EMSCRIPTEN_KEEPALIVE int canvasmostkeys() {
    return mostwaitingkeys;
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

// The keys read so far, as a key script that replays the session to the picture on show:
// once the graphics are closed, without the key that closed them.
EMSCRIPTEN_KEEPALIVE const char* canvassession() {
    canvas.shared =
        canvas.session.substr(0, canvas.closed ? canvas.beforelastkey : std::string::npos);
    return canvas.shared.c_str();
}

// The adapter a page's link names (length bytes), in any case, as --adapter takes it; null
// for none.
EMSCRIPTEN_KEEPALIVE const char* canvasadapter(const char* name, int length) {
    if (length < 0 || std::strlen(name) != static_cast<size_t>(length)) {
        return nullptr;
    }
    std::string lower(name);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const adapter* named = adapternamed(lower.c_str());
    return named == nullptr ? nullptr : named->name;
}

// A text of length bytes as a message may show it: a short excerpt, control bytes escaped.
EMSCRIPTEN_KEEPALIVE const char* canvasexcerpt(const char* text, int length) {
    static std::string shown;
    shown = excerptedtext(std::string(text, length < 0 ? 0 : static_cast<size_t>(length)));
    return shown.c_str();
}

// The adapters' names, separated by blanks, the default first.
EMSCRIPTEN_KEEPALIVE const char* canvasadapternames() {
    static const std::string names = adapternames(" ", " ");
    return names.c_str();
}

// Where the picture of the screen shown stands in an area of the page of this many device
// pixels, by the rule the window's is drawn from: at a whole scale only when that fills
// most of the area. Four numbers: x, y, width and height in device pixels.
EMSCRIPTEN_KEEPALIVE const int* canvasplace(int areawidth, int areaheight) {
    if (canvas.width <= 0 || canvas.height <= 0) {
        canvas.place[2] = canvas.place[3] = 0;
        return canvas.place;
    }
    pictureplace place =
        fillingplace(areawidth < 0 ? 0 : areawidth, areaheight < 0 ? 0 : areaheight,
                     displayshape(canvas.width, canvas.height));
    canvas.place[0] = place.x;
    canvas.place[1] = place.y;
    canvas.place[2] = place.width;
    canvas.place[3] = place.height;
    return canvas.place;
}

// The pixel aspect of the screen shown, as a PNG's pHYs chunk gives it: pixels per unit
// across and down (the narrower pixel has the larger count; square pixels for a screen of
// no adapter's size).
EMSCRIPTEN_KEEPALIVE const int* canvasaspect() {
    static int units[2];
    const adapter* shown = adapterofsize(canvas.width, canvas.height);
    units[0] = shown != nullptr ? shown->pixelheight : 1;
    units[1] = shown != nullptr ? shown->pixelwidth : 1;
    return units;
}

// The 16 colours as red, green and blue bytes, for painting and for PNG files.
EMSCRIPTEN_KEEPALIVE const uint8_t* canvaspalette() {
    return &vgapalette[0][0];
}
}
