// The canvas backend: the program compiled to WebAssembly, shown in a web page.
// Supplies: complete frames, handed to the page's 2D canvas as colour numbers (the page
// paints them with putImageData, so that the pixels can be read back), and for a picture
// between whole scales their sharp picture, drawn by the window's sampler; keys typed on the
// page or on its buttons, as key-script words; the pointer's events on the canvas (mouse,
// pen, touch, wheel) in the screen's pixels, turned into keys by the pointer's translator;
// the console is the page's text panel.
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

#include "device/contract/adapters.h"
#include "device/contract/palette.h"
#include "device/contract/settings.h"
#include "device/keys/keyscript.h"
#include "device/keys/pckeyboard.h"
#include "device/keys/pointer.h"
#include "device/layout/layout.h"
#include "device/layout/sharp.h"
#include "device/record/gif.h"
#include "device/text/excerpt.h"

namespace {

// The most keys waiting at once: a shared link's whole script, or keys typed faster than
// they are drawn.
const int mostwaitingkeys = 4096;
// Keys queued together are read in slices of this many milliseconds, the browser getting
// its turn between them, so that a long link never holds the page: it paints, scrolls and
// answers as the keys are replayed.
const double slicemilliseconds = 16;
// The most pointer events that may wait behind a press (see arrival below); motion is
// merged into the motion before it, so only a flood of presses and releases could fill it.
const size_t mostwaitingevents = 64;

// What came from the page, in order: a key typed, or an event of the pointer. Arrivals wait
// only behind a press that itself waits until the keys before it are drawn, since it takes
// the marker under it in the frame on show; otherwise they are taken at once.
struct arrival {
    bool pointer;
    int key;
    pointerevent event;
};

struct canvasstate {
    int16_t width = 0, height = 0;
    std::deque<int> waiting;  // keys typed, not yet read, in the readkey() encoding
    pointerstate pointer;     // the pointer's keys wait there until taken
    std::deque<arrival> arrivals;
    std::string session;             // every key read so far, as key-script words
    size_t beforelastkey = 0;        // the session's length before the last key read
    bool closed = false;             // the graphics are closed: the last key ended them
    std::string shared;              // what canvassession() last handed out
    std::string badword;             // the first bad word of the last script refused
    double slicestart = 0;           // emscripten_get_now() when the browser last had its turn
    int place[5] = {0, 0, 0, 0, 0};  // what canvasplace() last worked out
    bool nearest = false;            // no sharp picture between whole scales
    sharpsampler sampler;            // for the sharp picture of the last place, if it has one
    std::vector<uint8_t> screen;     // the frame the page hands back for its sharp picture
    std::vector<uint8_t> picture;    // that picture, 4 bytes (RGBA) a device pixel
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

// Pointer events from before a picture was on show, or for one that is gone.
static void droppointerarrivals() {
    for (auto at = canvas.arrivals.begin(); at != canvas.arrivals.end();) {
        at = at->pointer ? canvas.arrivals.erase(at) : at + 1;
    }
}

static int canvasopen(int16_t width, int16_t height) {
    canvas.width = width;
    canvas.height = height;
    canvas.closed = false;
    startpointer(&canvas.pointer, width, height);
    droppointerarrivals();
    pageopen(width, height);
    return 1;
}

// A frame with keys still waiting, typed or the pointer's, is superseded before long: the
// page may paint only the latest of several.
static void canvaspresent(const uint8_t* pixels) {
    bool keysafter = !canvas.waiting.empty() || canvas.pointer.count > 0;
    pagepresent(pixels, canvas.width, canvas.height, keysafter ? 1 : 0);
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

// A key typed comes after the pointer's keys of what was done before it.
static void movepointerkeys() {
    for (int key = takepointerkey(&canvas.pointer); key != nokey;
         key = takepointerkey(&canvas.pointer)) {
        canvas.waiting.push_back(key);
    }
}

static bool keysbeforepress() {
    return canvas.pointer.count > 0 || !canvas.waiting.empty();
}

// Takes what has arrived, in order, up to a press that must wait for the keys before it.
static void admitarrivals() {
    while (!canvas.arrivals.empty()) {
        const arrival& next = canvas.arrivals.front();
        if (!next.pointer) {
            movepointerkeys();
            canvas.waiting.push_back(next.key);
        } else if (next.event.action == pointerdown && keysbeforepress()) {
            return;
        } else {
            pointerinput(&canvas.pointer, next.event);
        }
        canvas.arrivals.pop_front();
    }
}

static int nextkey() {
    admitarrivals();
    if (canvas.waiting.empty()) {
        return takepointerkey(&canvas.pointer);
    }
    int key = canvas.waiting.front();
    canvas.waiting.pop_front();
    return key;
}

// Also the console's key source: the help screen waits on the page like the key loop.
static int canvasreadkey() {
    int key = nextkey();
    if (key == nokey) {
        while (key == nokey) {
            pagewaitkey();
            key = nextkey();
        }
        canvas.slicestart = emscripten_get_now();
    } else if (emscripten_get_now() - canvas.slicestart >= slicemilliseconds) {
        pageyield();
        canvas.slicestart = emscripten_get_now();
    }
    recordkey(key);
    return key;
}

// The pointer's keys not yet read belong to the picture that is gone.
static void canvasclose() {
    canvas.closed = true;
    startpointer(&canvas.pointer, 0, 0);
    droppointerarrivals();
    pageclose();
}

static void canvastargets(const pointermarkers& markers) {
    setpointermarkers(&canvas.pointer, markers);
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
    .pointertargets = canvastargets,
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
    size_t keyarrivals = 0;
    for (const arrival& waiting : canvas.arrivals) {
        keyarrivals += waiting.pointer ? 0 : 1;
    }
    if (canvas.waiting.size() + keyarrivals + keys.size() > static_cast<size_t>(mostwaitingkeys)) {
        return -2;
    }
    for (int key : keys) {
        canvas.arrivals.push_back({.pointer = false, .key = key, .event = {}});
    }
    admitarrivals();
    return static_cast<int>(keys.size());
}

// A motion of a pointer whose last motion still waits, with nothing but other pointers'
// motion after it, takes that motion's place: only the latest place counts, and a pinch's
// two fingers still merge.
static bool mergedmotion(const pointerevent& event) {
    if (event.action != pointermove) {
        return false;
    }
    for (auto at = canvas.arrivals.rbegin(); at != canvas.arrivals.rend(); ++at) {
        if (!at->pointer || at->event.action != pointermove) {
            return false;
        }
        if (at->event.id == event.id) {
            at->event = event;
            return true;
        }
    }
    return false;
}

// An event of the pointer on the canvas, in the screen's pixels. A flood of them behind a
// press ends the gestures: what was waiting is dropped for a cancel.
static void arrive(const pointerevent& event) {
    if (mergedmotion(event)) {
        return;
    }
    size_t events = 0;
    for (const arrival& waiting : canvas.arrivals) {
        events += waiting.pointer ? 1 : 0;
    }
    pointerevent taken = event;
    if (events >= mostwaitingevents) {
        droppointerarrivals();
        taken = {.action = pointercancel};
    }
    canvas.arrivals.push_back({.pointer = true, .key = nokey, .event = taken});
    admitarrivals();
}

// A pointer pressed: the primary button of a mouse or a pen, or a finger (whose press
// reaches a fingertip further); id tells pointers down at once apart.
EMSCRIPTEN_KEEPALIVE void canvaspointerdown(int id, int primary, int x, int y, int finger) {
    int reach = finger ? pointerfingerreach : 0;
    arrive({.action = pointerdown,
            .id = id,
            .primary = primary != 0,
            .x = x,
            .y = y,
            .reachx = reach,
            .reachy = reach});
}

EMSCRIPTEN_KEEPALIVE void canvaspointermove(int id, int x, int y) {
    arrive({.action = pointermove, .id = id, .x = x, .y = y});
}

EMSCRIPTEN_KEEPALIVE void canvaspointerup(int id, int primary, int x, int y) {
    arrive({.action = pointerup, .id = id, .primary = primary != 0, .x = x, .y = y});
}

// The browser took the pointer away (a gesture of its own, a lost capture): what was down
// gives nothing more.
EMSCRIPTEN_KEEPALIVE void canvaspointercancel() {
    arrive({.action = pointercancel});
}

// Wheel notches, away from the user positive.
EMSCRIPTEN_KEEPALIVE void canvaswheel(int notches) {
    arrive({.action = pointerwheel, .notches = notches});
}

// For the mouse's cursor at (x, y), as the window shows it: 2 while a point is dragged, 1
// where a press would take a point, 0 elsewhere.
EMSCRIPTEN_KEEPALIVE int canvaspointeraim(int x, int y) {
    if (pointerdraggedpoint(&canvas.pointer) != 0) {
        return 2;
    }
    bool free = canvas.pointer.gesture == gesturenone;
    return free && pointermarkerat(&canvas.pointer, x, y, 0, 0) != 0 ? 1 : 0;
}

// The first bad word of the script canvastype() last refused, as the page's message may show
// it: an excerpt of its characters, control characters escaped.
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

// The key-script word of a key of the PC keyboard's rule ("F5", "Up", "Enter": the names of
// device/keys/pckeyboard.h) with the modifiers held, as that rule gives it; null when it gives
// no key or one no word names. The page names the browser's keys, and takes their codes here.
EMSCRIPTEN_KEEPALIVE const char* canvaspckey(const char* name, int shift, int ctrl, int alt) {
    static std::string word;
    for (int k = 0; k < pcnamecount; k++) {
        if (std::strcmp(pckeyname(pcname(k)), name) != 0) {
            continue;
        }
        uint8_t held = (shift ? pcshift : 0) | (ctrl ? pcctrl : 0) | (alt ? pcalt : 0);
        int code = pckeypress(pcname(k), held, pckeyboardfirst);
        if (code == nokey) {
            return nullptr;
        }
        word = code >= keyextended ? keyscriptword(0, int16_t(code - keyextended))
                                   : keyscriptword(int16_t(code), 0);
        return word.empty() ? nullptr : word.c_str();
    }
    return nullptr;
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

// A text of length bytes as the page's message may show it: a short excerpt of its
// characters, control characters escaped.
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
// most of the area. Five numbers: x, y, width and height in device pixels, and the whole
// scale its sharp picture is drawn from (canvassharppicture), or 0 where the page shows the
// screen's own pixels stretched (a whole scale, or nearest-neighbour kept).
EMSCRIPTEN_KEEPALIVE const int* canvasplace(int areawidth, int areaheight) {
    if (canvas.width <= 0 || canvas.height <= 0) {
        canvas.place[2] = canvas.place[3] = canvas.place[4] = 0;
        return canvas.place;
    }
    screenshape shape = displayshape(canvas.width, canvas.height);
    pictureplace place =
        fillingplace(areawidth < 0 ? 0 : areawidth, areaheight < 0 ? 0 : areaheight, shape);
    int scale = canvas.nearest ? 0 : sharpscale(place, shape);
    canvas.place[0] = place.x;
    canvas.place[1] = place.y;
    canvas.place[2] = place.width;
    canvas.place[3] = place.height;
    canvas.place[4] = scale;
    if (scale > 0) {
        canvas.sampler =
            makesharpsampler(place.width, place.height, canvas.width, canvas.height, scale);
        canvas.screen.resize(static_cast<size_t>(canvas.width) * canvas.height);
        canvas.picture.resize(static_cast<size_t>(place.width) * place.height * 4);
    }
    return canvas.place;
}

// Where the page puts the colour numbers of the frame it shows (the screen's size), for
// canvassharppicture.
EMSCRIPTEN_KEEPALIVE uint8_t* canvassharpscreen() {
    return canvas.screen.data();
}

// The sharp picture of that frame at the size of the last place canvasplace() gave a scale,
// as the window draws it: RGBA bytes, row by row, for the page's canvas of that size.
EMSCRIPTEN_KEEPALIVE const uint8_t* canvassharppicture() {
    int width = static_cast<int>(canvas.sampler.across.first.size());
    int height = static_cast<int>(canvas.sampler.down.first.size());
    std::vector<rgbcolour> row(static_cast<size_t>(width));
    uint8_t* out = canvas.picture.data();
    for (int y = 0; y < height; ++y) {
        sharprow(canvas.sampler, canvas.screen.data(), vgapalette, y, row.data());
        for (const rgbcolour& colour : row) {
            out[0] = colour.red;
            out[1] = colour.green;
            out[2] = colour.blue;
            out[3] = 255;
            out += 4;
        }
    }
    return canvas.picture.data();
}

// The page's scaling between whole scales, named (length bytes) in any case as --scaling
// takes it: sharp, or nearest to keep each device pixel one screen pixel's. Returns the
// name as --scaling spells it; null, and nothing changed, for no such scaling.
EMSCRIPTEN_KEEPALIVE const char* canvasscaling(const char* name, int length) {
    if (length < 0 || std::strlen(name) != static_cast<size_t>(length)) {
        return nullptr;
    }
    std::string lower(name);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (pixelscaling scaling : {scalingsharp, scalingnearest}) {
        if (lower == pixelscalingwords[scaling]) {
            canvas.nearest = scaling == scalingnearest;
            return pixelscalingwords[scaling];
        }
    }
    return nullptr;
}

// The scalings' names, separated by blanks, the default first.
EMSCRIPTEN_KEEPALIVE const char* canvasscalingnames() {
    static const std::string names =
        std::string(pixelscalingwords[scalingsharp]) + " " + pixelscalingwords[scalingnearest];
    return names.c_str();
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

// For the page's GIF of the screen shown, by the rules of the program's own GIF files: the
// aspect byte of its pixels, and the time in hundredths of a second of a frame that was on
// show for this many milliseconds.
EMSCRIPTEN_KEEPALIVE int canvasgifaspect() {
    const adapter* shown = adapterofsize(canvas.width, canvas.height);
    return shown != nullptr ? gifaspectbyte(shown->pixelwidth, shown->pixelheight) : 0;
}

EMSCRIPTEN_KEEPALIVE int canvasgifdelay(int milliseconds) {
    return gifdelay(milliseconds, gifmeasuredlimit);
}

// The 16 colours as red, green and blue bytes, for painting and for PNG files.
EMSCRIPTEN_KEEPALIVE const uint8_t* canvaspalette() {
    return &vgapalette[0][0];
}
}
