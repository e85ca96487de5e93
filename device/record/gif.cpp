/*
 * Encodes an animated GIF through giflib, storing only what changes from frame to frame.
 * startgif() writes the header and the loop extension, addgifframe() compares each picture with
 * the copy in shown and writes the rectangle that differs, and endgif() closes the encoder and
 * frees the buffers. The state is static, so one GIF can be open at a time, and frames are
 * accepted only between the start and the end.
 */
#include "device/record/gif.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "device/system/errortext.h"

// giflib writes through writebytes(), which keeps the system's reason for the first write
// that failed: giflib itself only says that a write failed.

static GifFileType* gif = nullptr;
static int16_t gifwidth = 0;
static int16_t gifheight = 0;
static std::vector<uint8_t> shown;          // the picture after the frames written so far
static std::vector<GifPixelType> pixelrow;  // one row of a frame, which giflib masks in place
static int writeerror = 0;

static int writebytes(GifFileType* file, const GifByteType* bytes, int count) {
    FILE* out = static_cast<FILE*>(file->UserData);
    // fwrite() may fail without setting errno; clearing it first keeps an old value from being
    // reported, and EIO stands in when none is set.
    errno = 0;
    size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), out);
    if (written < static_cast<size_t>(count) && writeerror == 0) {
        writeerror = errno != 0 ? errno : EIO;
    }
    return static_cast<int>(written);
}

// Returns false in every case, so callers can return its result directly. A recorded write error
// goes before giflib's own text, as it tells the cause.
static bool giffailure(int code, std::string* error) {
    const char* said = GifErrorString(code);
    *error = writeerror != 0 ? systemerrortext(writeerror) : said != nullptr ? said : "GIF error";
    return false;
}

// The application extension that browsers and viewers read as "loop for ever".
static bool putlooping() {
    static const GifByteType name[] = "NETSCAPE2.0";
    static const GifByteType forever[] = {1, 0, 0};  // sub-block 1: the loop count, 0
    // The length is 11, not sizeof name, which would count the closing null.
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
           EGifPutExtensionBlock(gif, 11, name) != GIF_ERROR &&
           EGifPutExtensionBlock(gif, 3, forever) != GIF_ERROR &&
           EGifPutExtensionTrailer(gif) != GIF_ERROR;
}

static bool putscreen(const gifscreen& screen) {
    GifColorType colours[16];
    for (int k = 0; k < 16; k++) {
        colours[k] = {screen.palette[k][0], screen.palette[k][1], screen.palette[k][2]};
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    if (map == nullptr) {
        return false;
    }
    // The aspect byte and the version must be set before EGifPutScreenDesc(), which writes them
    // out with the header.
    gif->AspectByte = gifaspectbyte(screen.pixelwidth, screen.pixelheight);
    EGifSetGifVersion(gif, true);  // the extensions below are GIF89's
    int put = EGifPutScreenDesc(gif, screen.width, screen.height, 8, 0, map);
    // giflib has made its own copy of the map by now.
    GifFreeMapObject(map);
    return put != GIF_ERROR && putlooping();
}

bool startgif(FILE* file, const gifscreen& screen, std::string* error) {
    if (gif != nullptr) {
        *error = "a GIF is being written already";
        return false;
    }
    if (screen.width <= 0 || screen.height <= 0) {
        *error = "empty screen";
        return false;
    }
    // An error left from an earlier GIF would otherwise be reported for this one.
    writeerror = 0;
    int code = 0;
    gif = EGifOpen(file, writebytes, &code);
    if (gif == nullptr) {
        return giffailure(code, error);
    }
    gifwidth = screen.width;
    gifheight = screen.height;
    // No colour number: the first frame differs everywhere, so it is written whole.
    shown.assign(static_cast<size_t>(gifwidth) * gifheight, 0xFF);
    pixelrow.resize(static_cast<size_t>(gifwidth));
    if (!putscreen(screen)) {
        // The code is read before endgif() gives up the handle that holds it, and the result of
        // closing is ignored so that the first error is the one reported.
        code = gif->Error;
        std::string ignored;
        endgif(&ignored);
        return giffailure(code, error);
    }
    return true;
}

struct rectangle {
    int left = 0, top = 0, width = 1, height = 1;
};

// The smallest rectangle around every pixel that differs from what the GIF shows; the top
// left pixel alone when none does (a frame needs at least one).
static rectangle changedrectangle(const uint8_t* pixels) {
    int left = gifwidth, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < gifheight; y++) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * gifwidth;
        const uint8_t* before = shown.data() + static_cast<size_t>(y) * gifwidth;
        int first = 0;
        while (first < gifwidth && row[first] == before[first]) {
            first++;
        }
        if (first == gifwidth) {
            continue;
        }
        int last = gifwidth - 1;
        // Needs no bound: the row is known to differ at first, so the loop stops there at the
        // latest.
        while (row[last] == before[last]) {
            last--;
        }
        top = top < 0 ? y : top;
        bottom = y;
        left = first < left ? first : left;
        right = last > right ? last : right;
    }
    rectangle changed;
    // If row 10 differs in columns 5 to 9 and row 12 in columns 3 to 7, left is 3, right 9, top 10
    // and bottom 12: a rectangle 7 wide and 3 high.
    if (top >= 0) {
        changed = {left, top, right - left + 1, bottom - top + 1};
    }
    return changed;
}

bool addgifframe(const uint8_t* pixels, int delay, std::string* error) {
    if (gif == nullptr) {
        *error = "no GIF started";
        return false;
    }
    rectangle changed = changedrectangle(pixels);
    // DISPOSE_DO_NOT leaves the earlier picture in place, which a frame covering only part of the
    // screen relies on.
    GraphicsControlBlock control = {DISPOSE_DO_NOT, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
            GIF_ERROR ||
        EGifPutImageDesc(gif, changed.left, changed.top, changed.width, changed.height, false,
                         nullptr) == GIF_ERROR) {
        return giffailure(gif->Error, error);
    }
    for (int y = changed.top; y < changed.top + changed.height; y++) {
        size_t at = static_cast<size_t>(y) * gifwidth + changed.left;
        for (int x = 0; x < changed.width; x++) {
            // The row is copied because giflib changes the buffer it is given, while pixels
            // belongs to the caller; the mask keeps each number within the 16 colours.
            pixelrow[x] = pixels[at + x] & 15;
        }
        if (EGifPutLine(gif, pixelrow.data(), changed.width) == GIF_ERROR) {
            return giffailure(gif->Error, error);
        }
        // Updated only after the row is written, and with the caller's unmasked bytes, since the
        // next comparison is against such bytes.
        std::memcpy(shown.data() + at, pixels + at, static_cast<size_t>(changed.width));
    }
    return true;
}

bool endgif(std::string* error) {
    if (gif == nullptr) {
        // Ending when nothing is open succeeds, so a second call does no harm.
        return true;
    }
    int code = 0;
    int closed = EGifCloseFile(gif, &code);
    gif = nullptr;
    // Assigning an empty vector releases the memory, where clear() would keep the capacity.
    shown = std::vector<uint8_t>();
    pixelrow = std::vector<GifPixelType>();
    return closed != GIF_ERROR || giffailure(code, error);
}
