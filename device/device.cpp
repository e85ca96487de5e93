#include "device/device.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/backends.h"
#include "device/choice.h"
#include "device/contract/adapters.h"
#include "device/contract/backend.h"
#include "device/contract/language.h"
#include "device/graphics.h"
#include "device/keyboard.h"
#include "device/keys/keyscript.h"
#include "device/keys/termkeys.h"
#include "device/messages.h"
#include "device/outputs.h"
#include "device/recorder.h"
#include "device/system/errortext.h"
#include "device/system/files.h"
#include "device/system/rawmode.h"
#include "device/system/safefile.h"
#include "device/system/signals.h"
#include "device/system/terminalio.h"
#include "device/text/excerpt.h"
#include "device/textout.h"
#include "device/trace.h"
#include "device/windowconsole.h"

static devicesettings activesettings;
static safefile ownedtrace;
static bool started = false;

const devicesettings& currentdevicesettings() {
    return activesettings;
}

// The console window is wanted when nobody's console shows the program's text: standard
// input is no terminal of this program's (none, or one that a background job may not
// take), no key script stands in for the user, and the device can draw it.
static const backend* consolewindowwanted(const devicesettings& settings) {
    bool scriptonly = settings.keys != nullptr && !settings.keysthenuser;
    if (consoleterminal() || scriptonly || backendoverridden()) {
        return nullptr;
    }
    return consoledrawingbackend(settings.device);
}

// Every part of the device layer gets the values it needs of the settings from here.
static void applysettings(const devicesettings& settings, const std::vector<uint8_t>* script) {
    activesettings = settings;
    setmessageprogram(settings.program);
    std::string reason;
    if (!setlanguage(settings.language, &reason)) {
        devicemessage("%s; the texts stay in Portuguese", reason.c_str());
    }
    setconsolemode(settings.console);
    setconsoleshownonterminal(consoleterminal() && outputisfile());
    showconsoletext(settings.console != consolecp437);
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
    resetkeyboard(script, consolekeybackend(settings.device), settings.keysthenuser);
}

static int starterror(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return 2;
}

// The trace put in place when it is whole; otherwise no file is left at its name, since an
// older trace there would pass for this run's. False when it was not whole.
static bool settletrace() {
    if (ownedtrace.file == nullptr) {
        return true;
    }
    flushtrace();
    bool whole = !tracefailedsofar();
    bool replacing = !ownedtrace.temporary.empty() || ownedtrace.unnamed;
    std::string target = ownedtrace.target;
    if (!closesafefile(&ownedtrace, whole) && whole) {
        reporttraceerror(errno);
    }
    whole = whole && !tracefailedsofar();
    if (!whole && replacing) {
        removeoldfile(target.c_str());
    }
    devicetrace(nullptr);
    ownedtrace = safefile();
    return whole;
}

// A run that the graphics library ends itself (its message and status 255) ends with its
// trace in place all the same, its recording settled (none, having no frame), and no
// temporary file left.
static void settleoutputsatexit() {
    stoprecording();
    settletrace();
}

// Whether the user would answer the help screen (typing on the terminal, no key script) only
// to learn then that nothing can show the graphics: every backend refuses already (TERM dumb,
// no display named). That is said at once instead.
static bool nowheretoshow(const devicesettings& settings) {
    std::string why;
    if (settings.keys != nullptr || !consoleterminal() || !everyrowrefuses(settings.device, &why)) {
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

// The run's outputs against one another and their names, before anything is written. The
// recording is binary: it cannot share standard output with the help and the report.
static std::string outputsfault(const devicesettings& settings) {
    if (settings.recordpath != nullptr && samefile(settings.recordpath, "-")) {
        return "--record cannot write to standard output, which carries the help and the "
               "report";
    }
    std::vector<namedfile> outputs;
    const namedfile named[] = {
        {"--trace", settings.tracepath != nullptr ? settings.tracepath : "", nullptr,
         "the trace file"},
        {"--record", settings.recordpath != nullptr ? settings.recordpath : "", nullptr,
         "the recording"},
        {"--frames", settings.framesdir != nullptr ? settings.framesdir : "", ".png"},
        {"--svg", settings.svgdir != nullptr ? settings.svgdir : "", ".svg"},
    };
    for (const namedfile& file : named) {
        if (!file.path.empty()) {
            outputs.push_back(file);
        }
    }
    std::vector<namedfile> inputs;
    if (settings.netpath != nullptr && std::strcmp(settings.netpath, "-") != 0) {
        inputs.push_back({"--net", settings.netpath, nullptr, "the net file"});
    }
    return outputfault(outputs, inputs);
}

int startdevice(const devicesettings& settings) {
    keepstandardstreams();
    std::vector<uint8_t> script;
    if (settings.keys != nullptr) {
        std::string badword;
        if (!parsekeyscript(settings.keys, &script, &badword)) {
            return starterror(settings.program,
                              "unknown key '" + excerptedtext(badword) + "' in --keys");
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
    if (settings.svgdir != nullptr) {
        std::string reason;
        if (!writablefolder(settings.svgdir, &reason)) {
            return starterror(settings.program, "cannot write SVG frames to '" +
                                                    std::string(settings.svgdir) + "': " + reason);
        }
    }
    std::string fault = outputsfault(settings);
    if (!fault.empty()) {
        return starterror(settings.program, fault);
    }
    stopdevice();
    catchsignals(settings.quitends);  // before any temporary file exists to be removed
    // The trace is written under a temporary name until the device stops, so that even a
    // trace named like an input file leaves that file whole until the run is over.
    safefile trace;
    if (settings.tracepath != nullptr && !opensafefile(settings.tracepath, &trace)) {
        return starterror(settings.program, "cannot write the trace file '" +
                                                std::string(settings.tracepath) +
                                                "': " + systemerrortext(errno));
    }
    std::string recordingerror;
    if (!startrecording(settings, &recordingerror)) {
        closesafefile(&trace, false);
        return starterror(settings.program, recordingerror);
    }
    ownedtrace = trace;
    if (trace.file != nullptr) {
        devicetrace(trace.file, settings.tracepath);
    }
    static bool settledatexit = false;
    if (!settledatexit) {
        std::atexit(settleoutputsatexit);
        settledatexit = true;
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
    bool recordingwhole = stoprecording() == 0;
    bool tracewhole = settletrace();
    return tracewhole && recordingwhole && !frameslostsofar() ? 0 : statusoutputlost;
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
