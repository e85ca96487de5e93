#include "device/device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/adapters.h"
#include "device/arguments.h"
#include "device/backend.h"
#include "device/backends.h"
#include "device/choice.h"
#include "device/console.h"
#include "device/consolewindow.h"
#include "device/graphics.h"
#include "device/keyboard.h"
#include "device/keys/keyscript.h"
#include "device/keys/termkeys.h"
#include "device/messages.h"
#include "device/system/rawmode.h"
#include "device/system/safefile.h"
#include "device/system/signals.h"
#include "device/trace.h"

static devicesettings activesettings;
static safefile ownedtrace;
static bool started = false;

const devicesettings& currentdevicesettings() {
    return activesettings;
}

// The console window is wanted when nobody's console shows the program's text: standard
// input is no terminal, no key script stands in for the user, and the device can draw it.
static const backend* consolewindowwanted(const devicesettings& settings) {
    if (isatty(0) || settings.keys != nullptr || backendoverridden()) {
        return nullptr;
    }
    return consoledrawingbackend(settings.device);
}

// Every part of the device layer gets the values it needs of the settings from here.
static void applysettings(const devicesettings& settings, const std::vector<uint8_t>* script) {
    activesettings = settings;
    setmessageprogram(settings.program);
    setconsolemode(settings.console);
    setterminalkeysutf8(settings.console != consolecp437);
    const adapter& shown = adapterof(settings.adapter);
    configuregraphics(settings.device, settings.adapter);
    setframesfolder(settings.framesdir);
    setconsolewindow(consolewindowwanted(settings), shown.width, shown.height);
    for (int i = 0; i < backendcount; i++) {
        if (backends[i]->configure != nullptr) {
            backends[i]->configure(settings);
        }
    }
    resetkeyboard(script, consolekeybackend(settings.device));
}

static int starterror(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return 2;
}

// A folder that frames can be written to: made when missing, then proved by writing a file.
static bool writablefolder(const char* folder, std::string* reason) {
    if (mkdir(folder, 0777) != 0 && errno != EEXIST) {
        *reason = std::strerror(errno);
        return false;
    }
    struct stat status;
    if (stat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) {
        *reason = "not a folder";
        return false;
    }
    std::string probe = std::string(folder) + "/.frame-probe-XXXXXX";
    int descriptor = mkostemp(&probe[0], O_CLOEXEC);  // a fresh name: nothing planted counts
    if (descriptor < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    close(descriptor);
    unlink(probe.c_str());
    return true;
}

// Whether the user would answer the help screen (typing on the terminal, no key script) only
// to learn then that nothing can show the graphics: every backend refuses already (TERM dumb,
// no display named). That is said at once instead.
static bool nowheretoshow(const devicesettings& settings) {
    std::string why;
    if (settings.keys != nullptr || !isatty(0) || !everyrowrefuses(settings.device, &why)) {
        return false;
    }
    explainnographics(why);
    return true;
}

// The status of a run that cannot show its graphics, as the graphics library's error gives.
static int endnowheretoshow() {
    stopdevice();
    return 255;
}

int startdevice(const devicesettings& settings) {
    keepstandardstreams();
    std::vector<uint8_t> script;
    if (settings.keys != nullptr) {
        std::string badword;
        if (!parsekeyscript(settings.keys, &script, &badword)) {
            return starterror(settings.program,
                              "unknown key '" + escapedtext(badword) + "' in --keys");
        }
    }
    if (settings.framesdir != nullptr) {
        std::string reason;
        if (!writablefolder(settings.framesdir, &reason)) {
            return starterror(
                settings.program,
                "cannot write frames to '" + std::string(settings.framesdir) + "': " + reason);
        }
    }
    stopdevice();
    catchsignals(settings.quitends);  // before any temporary file exists to be removed
    // The trace is written under a temporary name until the device stops, so that even a
    // trace named like an input file leaves that file whole until the run is over.
    safefile trace;
    if (settings.tracepath != nullptr && !opensafefile(settings.tracepath, &trace)) {
        return starterror(settings.program, "cannot write the trace file '" +
                                                std::string(settings.tracepath) +
                                                "': " + std::strerror(errno));
    }
    ownedtrace = trace;
    if (trace.file != nullptr) {
        devicetrace(trace.file, settings.tracepath);
    }
    applysettings(settings, settings.keys != nullptr ? &script : nullptr);
    started = true;
    return nowheretoshow(settings) ? endnowheretoshow() : -1;
}

// Keys typed on the terminal for the program and never read are thrown away when a program
// that takes its keys from the user ends; a key script or bezierplot leaves the shell's
// type-ahead alone.
int stopdevice() {
    closegraph();
    closeconsolewindow();
    consoleflush();
    leaverawmode();
    if (started && userkeysread()) {
        discardtypeahead();
    }
    started = false;
    int status = 0;
    if (ownedtrace.file != nullptr) {
        bool whole = !tracefailedsofar();
        if (!closesafefile(&ownedtrace, whole) && whole) {
            reporttraceerror(errno);
        }
        status = whole && !tracefailedsofar() ? 0 : 1;
        devicetrace(nullptr);
        ownedtrace = safefile();
    }
    return status;
}

void resetdevice() {
    stopdevice();
    overridebackend(nullptr);
    applysettings(devicesettings(), nullptr);
}

// The frame on the screen is complete when the program waits for a key, except between the
// two codes of one key.
int16_t getch() {
    consoleflush();
    int16_t code = 0;
    if (secondcodewaiting()) {
        code = takesecondcode();
    } else {
        completeframe();
        code = nextkeycode();
    }
    traceline("getch %d", code);
    return code;
}
