#include "device/recorder.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/contract/adapters.h"
#include "device/contract/palette.h"
#include "device/messages.h"
#include "device/outputs.h"
#include "device/record/gif.h"
#include "device/record/svg.h"
#include "device/system/errortext.h"
#include "device/system/safefile.h"

using recordclock = std::chrono::steady_clock;

// A frame of the GIF is shown for as long as the screen showed it: from its end to the end
// of the next frame (or the closing of graphics), which is the time the user took to the
// next key, but at most gifmeasuredlimit. Keys without a time of their own (a key script, bytes
// piped in) and --record-delay give every frame the same time.
static const int defaultdelay = 1000;  // milliseconds, for keys without a time

static safefile giffile;
static std::string gifpath;
static bool gifon = false;    // frames go to the GIF
static bool giflost = false;  // it could not be written whole
static long gifframes = 0;
static int fixeddelay = 0;  // milliseconds; 0: the frames' own times
static bool scriptkeys = false;
static bool measured = false;              // this opening of graphics has a person's keys
static std::vector<uint8_t> waitingframe;  // the last frame, written once its time is known
static bool framewaiting = false;
static recordclock::time_point waitingsince;

static bool keepsvg = false;  // the drawing calls are kept for an SVG
static std::string svgfolder;
static bool svgfailing = false;  // the last SVG frame could not be written
static long svglost = 0;         // SVG frames not written since the last closegraph()
static bool svgeverlost = false;

static int16_t screenwidth = 0;
static int16_t screenheight = 0;

static const adapter& screenadapter() {
    const adapter* shown = adapterofsize(screenwidth, screenheight);
    return shown != nullptr ? *shown : adapters[0];
}

// Said once: a GIF that fails is given up (and left out at the end).
static void recordinglost(const std::string& reason, const char* after) {
    devicemessage("cannot write the recording '%s': %s%s", gifpath.c_str(), reason.c_str(), after);
    gifon = false;
    giflost = true;
}

bool startrecording(const devicesettings& settings, std::string* error) {
    keepsvg = settings.svgdir != nullptr || settings.svgpicture;
    svgfolder = settings.svgdir != nullptr ? settings.svgdir : "";
    svgfailing = false;
    svglost = 0;
    svgeverlost = false;
    fixeddelay = settings.recorddelay;
    scriptkeys = settings.keys != nullptr;
    gifframes = 0;
    giflost = false;
    framewaiting = false;
    clearsvgpicture();
    if (settings.recordpath == nullptr) {
        return true;
    }
    gifpath = settings.recordpath;
    const adapter& shown = adapterof(settings.adapter);
    const gifscreen screen = {shown.width, shown.height, shown.pixelwidth, shown.pixelheight,
                              vgapalette};
    std::string reason;
    if (!opensafefile(settings.recordpath, &giffile)) {
        reason = systemerrortext(errno);
    } else if (!startgif(giffile.file, screen, &reason)) {
        closesafefile(&giffile, false);
    } else {
        waitingframe.assign(static_cast<size_t>(shown.width) * shown.height, 0);
        gifon = true;
        return true;
    }
    *error = "cannot write the recording '" + gifpath + "': " + reason;
    return false;
}

// The frame that waits for its time is written, shown until now.
static void writewaitingframe(recordclock::time_point now) {
    if (!framewaiting) {
        return;
    }
    framewaiting = false;
    int delay = gifdelay(fixeddelay != 0 ? fixeddelay : defaultdelay, 65535);
    if (measured) {
        auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(now - waitingsince);
        delay = gifdelay(static_cast<long>(shown.count()), gifmeasuredlimit);
    }
    std::string reason;
    if (!addgifframe(waitingframe.data(), delay, &reason)) {
        recordinglost(reason, "; recording stopped");
        return;
    }
    gifframes++;
}

static void finishgif() {
    writewaitingframe(recordclock::now());
    bool whole = gifon && gifframes > 0;
    std::string reason;
    if (!endgif(&reason) && whole) {
        recordinglost(reason, "");
        whole = false;
    }
    if (!closesafefile(&giffile, whole) && whole) {
        recordinglost(systemerrortext(errno), "");
    }
    if (gifon && gifframes == 0) {
        devicemessage("no frame was drawn: the recording '%s' was not written", gifpath.c_str());
        giflost = true;
    }
    if (giflost) {
        removeoldfile(gifpath.c_str());  // an older recording of its name would pass for this one
    }
    gifon = false;
    waitingframe = std::vector<uint8_t>();
}

int stoprecording() {
    if (!gifpath.empty()) {
        finishgif();
        gifpath.clear();
    }
    bool written = !giflost && !svgeverlost;
    keepsvg = false;
    clearsvgpicture();
    return written ? 0 : 1;
}

// The keys of a person have a time: those of a backend that reads its own (a window, a
// terminal) or of a terminal on standard input, when no key script stands in for them.
void recordopen(int16_t width, int16_t height, const backend* shown) {
    screenwidth = width;
    screenheight = height;
    measured = fixeddelay == 0 && !scriptkeys &&
               ((shown != nullptr && shown->readkey != nullptr) || isatty(0));
    clearsvgpicture();
}

void recordline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    if (keepsvg) {
        addsvgline(x1, y1, x2, y2, color);
    }
}

void recordpixel(int16_t x, int16_t y, uint8_t color) {
    if (keepsvg) {
        addsvgpixel(x, y, color);
    }
}

void recordcharacter(int16_t x, int16_t y, uint8_t code, uint8_t color) {
    if (keepsvg) {
        addsvgcharacter(x, y, code, color);
    }
}

void recordclear() {
    clearsvgpicture();
}

static svgscreen screensvg() {
    const adapter& shown = screenadapter();
    return {screenwidth, screenheight, shown.pixelwidth, shown.pixelheight, vgapalette};
}

int16_t writescreensvg(const char* path, std::string* error) {
    safefile out;
    if (screenwidth <= 0 || screenheight <= 0) {
        *error = std::string("cannot write ") + path + ": no screen";
        return 0;
    }
    if (!opensafefile(path, &out)) {
        *error = std::string("cannot write ") + path + ": " + systemerrortext(errno);
        return 0;
    }
    errno = 0;
    bool written = writesvgpicture(out.file, screensvg());
    int writeerror = errno;
    if (!closesafefile(&out, written)) {
        *error = std::string("cannot write ") + path + ": " +
                 systemerrortext(written || writeerror == 0 ? errno : writeerror);
        return 0;
    }
    return 1;
}

// As with the frame PNGs, a folder that fills up or vanishes is said once per spell of
// failures, later frames are tried again, and the closing of graphics counts those lost.
static void writesvgframe(long number) {
    std::string path = svgfolder + "/" + framefilename(number, ".svg");
    std::string error;
    if (writescreensvg(path.c_str(), &error)) {
        svgfailing = false;
        return;
    }
    removeoldfile(path.c_str());  // an older frame of this number would pass for it
    svglost++;
    svgeverlost = true;
    if (!svgfailing) {
        devicemessage("%s; SVG frames that cannot be written are skipped", error.c_str());
    }
    svgfailing = true;
}

void recordframe(const uint8_t* pixels, long number) {
    // The GIF was started on the screen the settings give, which every opening has.
    if (gifon && waitingframe.size() == static_cast<size_t>(screenwidth) * screenheight) {
        recordclock::time_point now = recordclock::now();
        writewaitingframe(now);
        std::memcpy(waitingframe.data(), pixels, waitingframe.size());
        framewaiting = gifon;
        waitingsince = now;
    }
    if (!svgfolder.empty()) {
        writesvgframe(number);
    }
}

void recordclose() {
    writewaitingframe(recordclock::now());
    if (svglost > 0) {
        devicemessage("%ld SVG frame%s could not be written to %s", svglost,
                      svglost == 1 ? "" : "s", svgfolder.c_str());
        svglost = 0;
        svgfailing = false;
    }
}
