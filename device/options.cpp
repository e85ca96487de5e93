#include "device/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/arguments.h"
#include "device/backends.h"
#include "device/contract/adapters.h"
#include "device/contract/backend.h"
#include "device/keys/pointer.h"
#include "device/text/excerpt.h"

#ifndef BEZIER_VERSION
#define BEZIER_VERSION "unknown"
#endif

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

// What --device does, from the table: auto tries the automatic backends, in order;
// the others are told by their own description.
static std::string devicehelp() {
    std::string automatic, others;
    int tried = 0;
    for (int i = 0; i < backendcount; i++) {
        const backend* b = backends[i];
        if (b->automatic) {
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
        "  --continue         with --keys: once the script is used up, the keys come from the\n"
        "                     keyboard or standard input, as without --keys\n"
        "  --trace FILE       write one line per drawing call and key read to FILE\n"
        "  --frames DIR       write each complete frame to DIR/frame-0001.png, ...\n"
        "  --record FILE      record the run as an animated GIF: one frame per frame drawn,\n"
        "                     each shown for the time to the next key (at most 2 s)\n"
        "  --record-delay MS  show each frame of the GIF for MS milliseconds, 20 to 655350;\n"
        "                     1000 when the keys come from --keys or a pipe\n"
        "  --svg DIR          write each complete frame as vectors to DIR/frame-0001.svg, ...\n"
        "  --adapter %s\n"
        "                     screen of %s\n"
        "  --console utf8|cp437\n"
        "                     console text in UTF-8 (the default) or as code page 437 bytes\n"
        "  --lang pt|en       the program's texts in Portuguese (the default) or English;\n"
        "                     the environment variable BEZIERVIEW_LANG says the same\n"
        "  --help, -h         show this help and exit\n"
        "  --version          show the version and exit\n"
        "\n"
        "Without --keys, keys come from the window or terminal that shows the graphics, and\n"
        "from standard input while no graphics are shown (and always when headless). When\n"
        "standard input is not a terminal its bytes are the key codes, and its end is Esc;\n"
        "with the window, keys then come from the window only, which shows the help screen\n"
        "and the closing report itself. The signals SIGINT, SIGTERM and SIGHUP act as Esc;\n"
        "in the terminal device Ctrl-Z suspends the program.\n"
        "\n"
        "The mouse and touch give keys too, in the window and in a terminal that reports the\n"
        "mouse, counted in the picture's own pixels (640 across): a wheel notch is PgUp (away\n"
        "from you) or PgDn; a drag with the left button or one finger is an arrow per %d\n"
        "pixels of travel, Right or Left across, Down or Up along; a drag begun within %d\n"
        "pixels of a control point's marker is Alt-Fn per %d pixels up, Ctrl-Fn down, for\n"
        "that point n; two fingers %d pixels further apart are PgUp, closer PgDn.\n"
        "\n"
        "Exit status: 0 after Esc, 1 the report or help lost on standard output, 2 bad option,\n"
        "or a trace file, frames folder or recording that cannot be opened, 3 a trace, frame\n"
        "or recording (--record, --svg) that could not be written (no file is left under its\n"
        "name), 255 the graphics could not be opened.\n",
        program, devicenames().c_str(), devicehelp().c_str(), adapternames("|", "|").c_str(),
        adaptersizes().c_str(), pointerdragstep, pointermarkerreach, pointerdragstep,
        pointerpinchstep);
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
static const choice languagechoices[] = {{"pt", languageportuguese}, {"en", languageenglish}};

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
    long number = 0;
    bool known = true;
    if (name == "--device" && (std::strcmp(value, "auto") == 0 || backendnamed(value) != nullptr)) {
        s->device = value;
    } else if (name == "--adapter" && adapternamed(value) != nullptr) {
        s->adapter = adapternamed(value)->kind;
    } else if (name == "--console" && pick(consolechoices, value, &picked)) {
        s->console = static_cast<consolemode>(picked);
    } else if (name == "--lang" && pick(languagechoices, value, &picked)) {
        s->language = static_cast<textlanguage>(picked);
    } else if (name == "--keys") {
        s->keys = value;
    } else if (name == "--trace") {
        s->tracepath = value;
    } else if (name == "--frames") {
        s->framesdir = value;
    } else if (name == "--record") {
        s->recordpath = value;
    } else if (name == "--record-delay" && wholenumber(value, 20, 655350, &number)) {
        s->recorddelay = static_cast<int>(number);
    } else if (name == "--svg") {
        s->svgdir = value;
    } else {
        known = false;
    }
    if (!known) {
        *message = "invalid value '" + excerptedtext(value) + "' for " + name;
        return false;
    }
    if (*value == 0 &&
        (name == "--trace" || name == "--frames" || name == "--record" || name == "--svg")) {
        *message = "empty value for " + name;
        return false;
    }
    return true;
}

static bool takesvalue(const std::string& name) {
    return name == "--device" || name == "--adapter" || name == "--console" || name == "--keys" ||
           name == "--trace" || name == "--frames" || name == "--lang" || name == "--record" ||
           name == "--record-delay" || name == "--svg";
}

// --help (or -h) and --version take no value; said so rather than calling them unknown.
static int plainoption(const argumentcursor& cursor, const char* program) {
    if (cursor.attached != nullptr) {
        return optionerror(program, "option '" + cursor.name + "' takes no value");
    }
    if (cursor.name == "--help" || cursor.name == "-h") {
        printusage(program);
    } else {
        std::printf("%s %s\n", program, BEZIER_VERSION);
    }
    return 0;
}

// BEZIERVIEW_LANG chooses the language as --lang does; the option, later, has the last word.
static bool languagefromenvironment(devicesettings* settings, std::string* message) {
    const char* value = std::getenv("BEZIERVIEW_LANG");
    int picked = 0;
    if (value == nullptr || *value == 0) {
        return true;
    }
    if (!pick(languagechoices, value, &picked)) {
        *message = "invalid value '" + std::string(value) + "' for BEZIERVIEW_LANG";
        return false;
    }
    settings->language = static_cast<textlanguage>(picked);
    return true;
}

int parsedeviceoptions(int argc, char** argv, const char* program, devicesettings* settings) {
    settings->program = program;
    std::string message;
    if (!languagefromenvironment(settings, &message)) {
        return optionerror(program, message);
    }
    argumentcursor cursor = startarguments(argc, argv);
    while (nextargument(&cursor)) {
        const std::string& name = cursor.name;
        bool shorthelp = !cursor.optionsended && name == "-h";
        if (!cursor.isoption && !shorthelp) {
            return optionerror(program, "unexpected argument '" + excerptedtext(name) + "'");
        }
        if (name == "--help" || name == "--version" || shorthelp) {
            return plainoption(cursor, program);
        }
        if (name == "--continue") {
            if (cursor.attached != nullptr) {
                return optionerror(program, "option '--continue' takes no value");
            }
            settings->keysthenuser = true;
            continue;
        }
        if (!takesvalue(name)) {
            return optionerror(program, "unknown option '" + excerptedtext(name) + "'");
        }
        const char* value = optionvalue(&cursor);
        if (value == nullptr) {
            return optionerror(program, "option '" + name + "' needs a value");
        }
        if (!applyoption(name, value, settings, &message)) {
            return optionerror(program, message);
        }
    }
    if (settings->keysthenuser && settings->keys == nullptr) {
        return optionerror(program, "option '--continue' needs --keys");
    }
    return -1;
}
