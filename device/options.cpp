#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/adapters.h"
#include "device/arguments.h"
#include "device/backend.h"
#include "device/console.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/internal.h"
#include "device/posix/posix.h"

#ifndef BEZIER_VERSION
#define BEZIER_VERSION "unknown"
#endif

static devicesettings activesettings;
static safefile ownedtrace;
static bool started = false;

const devicesettings& currentdevicesettings() {
    return activesettings;
}

// auto and the backends' names, as --device takes them: "auto|headless|...".
static std::string devicenames() {
    std::string names = "auto";
    for (int i = 0; i < backendcount; i++) {
        names += "|";
        names += backends[i]->name;
    }
    return names;
}

// The words of a text in lines of at most helpwidth characters, each after the help's indent.
static const int helpwidth = 67;
static std::string helpparagraph(const std::string& text) {
    const std::string indent(21, ' ');
    std::string lines, line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > size_t(helpwidth)) {
            lines += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return line.empty() ? lines : lines + indent + line + "\n";
}

// What --device does, from the table: auto tries the backends that have a probe, in order;
// the others are told by their own description.
static std::string devicehelp() {
    std::string automatic, others;
    int tried = 0;
    for (int i = 0; i < backendcount; i++) {
        const backend* b = backends[i];
        if (b->probe != nullptr) {
            automatic += (tried++ == 0 ? "" : ", else ") + std::string(b->description);
        } else {
            others += std::string(" ") + b->name + " " + b->description + ".";
        }
    }
    std::string text = "where the graphics are shown.";
    if (tried > 0) {
        const char* without = tried == 1   ? "; without it"
                              : tried == 2 ? "; with neither"
                                           : "; with none";
        text += " auto (the default) " + automatic + without + ", graphics cannot be opened.";
    } else {
        text += " auto (the default) cannot open graphics.";
    }
    return helpparagraph(text + others);
}

// "640x480 (vga, the default), 640x350 or 640x200"
static std::string adaptersizes() {
    std::string sizes;
    for (int k = 0; k < adaptercount; k++) {
        const adapter& a = adapters[k];
        sizes += k == 0 ? "" : k + 1 == adaptercount ? " or " : ", ";
        sizes += std::to_string(a.width) + "x" + std::to_string(a.height);
        sizes += k == 0 ? std::string(" (") + a.name + ", the default)" : "";
    }
    return sizes;
}

static void printusage(const char* program) {
    std::printf(
        "Usage: %s [OPTION]...\n"
        "\n"
        "Device options (the program itself takes no arguments):\n"
        "  --device %s\n"
        "%s"
        "  --keys SCRIPT      take the keys from SCRIPT instead of the keyboard: key names\n"
        "                     separated by blanks, any case: F1..F10, Shift-F1.., Ctrl-F1..,\n"
        "                     Alt-F1.., Up, Down, Left, Right, PgUp, PgDn, Home, End, Ins, Del,\n"
        "                     Esc, Enter, Tab, Backspace, Space, or one printable character.\n"
        "                     When the script is used up, every further key is Esc.\n"
        "  --trace FILE       write one line per drawing call and key read to FILE\n"
        "  --frames DIR       write each complete frame to DIR/frame-0001.png, ...\n"
        "  --adapter %s\n"
        "                     screen of %s\n"
        "  --console utf8|cp437\n"
        "                     console text in UTF-8 (the default) or as code page 437 bytes\n"
        "  --help             show this help and exit\n"
        "  --version          show the version and exit\n"
        "\n"
        "Without --keys, keys come from the window or terminal that shows the graphics, and\n"
        "from standard input while no graphics are shown (and always when headless). When\n"
        "standard input is not a terminal its bytes are the key codes, and its end is Esc;\n"
        "with the window, keys then come from the window only, which shows the help screen\n"
        "and the closing report itself. The signals SIGINT, SIGTERM and SIGHUP act as Esc;\n"
        "in the terminal device Ctrl-Z suspends the program.\n"
        "\n"
        "Exit status: 0 after Esc, 1 the report or help lost on standard output, 2 bad option,\n"
        "or a trace file or frames folder that cannot be opened, 255 the graphics could not\n"
        "be opened.\n",
        program, devicenames().c_str(), devicehelp().c_str(), adapternames("|", "|").c_str(),
        adaptersizes().c_str());
}

static int optionerror(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program,
                 message.c_str(), program);
    return 2;
}

struct choice {
    const char* word;
    int value;
};

static const choice consolechoices[] = {{"utf8", consoleutf8}, {"cp437", consolecp437}};

template <size_t count>
static bool pick(const choice (&choices)[count], const char* word, int* value) {
    for (const choice& c : choices) {
        if (std::strcmp(c.word, word) == 0) {
            *value = c.value;
            return true;
        }
    }
    return false;
}

// One option with its value; false (and *message) when the option or the value is bad.
static bool applyoption(const std::string& name, const char* value, devicesettings* s,
                        std::string* message) {
    int picked = 0;
    bool known = true;
    if (name == "--device" && (std::strcmp(value, "auto") == 0 || backendnamed(value) != nullptr)) {
        s->device = value;
    } else if (name == "--adapter" && adapternamed(value) != nullptr) {
        s->adapter = adapternamed(value)->kind;
    } else if (name == "--console" && pick(consolechoices, value, &picked)) {
        s->console = static_cast<consolemode>(picked);
    } else if (name == "--keys") {
        s->keys = value;
    } else if (name == "--trace") {
        s->tracepath = value;
    } else if (name == "--frames") {
        s->framesdir = value;
    } else {
        known = false;
    }
    if (!known) {
        *message = "invalid value '" + std::string(value) + "' for " + name;
        return false;
    }
    if (*value == 0 && (name == "--trace" || name == "--frames")) {
        *message = "empty value for " + name;
        return false;
    }
    return true;
}

static bool takesvalue(const std::string& name) {
    return name == "--device" || name == "--adapter" || name == "--console" || name == "--keys" ||
           name == "--trace" || name == "--frames";
}

// --help and --version take no value; said so rather than calling them unknown.
static int plainoption(const argumentcursor& cursor, const char* program) {
    if (cursor.attached != nullptr) {
        return optionerror(program, "option '" + cursor.name + "' takes no value");
    }
    if (cursor.name == "--help") {
        printusage(program);
    } else {
        std::printf("%s %s\n", program, BEZIER_VERSION);
    }
    return 0;
}

int parsedeviceoptions(int argc, char** argv, const char* program, devicesettings* settings) {
    settings->program = program;
    argumentcursor cursor = startarguments(argc, argv);
    while (nextargument(&cursor)) {
        const std::string& name = cursor.name;
        if (!cursor.isoption) {
            return optionerror(program, "unexpected argument '" + name + "'");
        }
        if (name == "--help" || name == "--version") {
            return plainoption(cursor, program);
        }
        if (!takesvalue(name)) {
            return optionerror(program, "unknown option '" + name + "'");
        }
        const char* value = optionvalue(&cursor);
        if (value == nullptr) {
            return optionerror(program, "option '" + name + "' needs a value");
        }
        std::string message;
        if (!applyoption(name, value, settings, &message)) {
            return optionerror(program, message);
        }
    }
    return -1;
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
    activesettings = settings;
    ownedtrace = trace;
    if (trace.file != nullptr) {
        devicetrace(trace.file);
    }
    setframesfolder(settings.framesdir);
    resetkeyboard(settings.keys != nullptr ? &script : nullptr);
    started = true;
    return -1;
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
        flushtrace();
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
    activesettings = devicesettings();
    setframesfolder(nullptr);
    resetkeyboard(nullptr);
    overridebackend(nullptr);
}
