#include <cstdio>
#include <cstring>
#include <string>

#include "app/plot.h"
#include "device/arguments.h"
#include "device/contract/adapters.h"
#include "device/keys/keyscript.h"
#include "device/text/excerpt.h"

// Command line of bezierplot. Every mistake here is a bad option (status 2): an unknown
// option, a missing value, a number that is not a number or lies outside its range (a zero
// or negative step would never end the renderers' loops), a bad key word.

static const char usage[] =
    "Usage: bezierplot [OPTION]...\n"
    "Draws the Bezier patch of bezierview once, on the headless device, and saves the\n"
    "screen; or converts a screen image file (.IMG) to PNG and back.\n"
    "\n"
    "Drawing:\n"
    "  --renderer NAME     mesh (the viewer's wireframe, default), dots, shade or cells\n"
    "  --color C           colour 0 to 15 of mesh, dots and cells (default 1, blue)\n"
    "  --front C           shade: colour of dots whose normal faces the eye (default 14)\n"
    "  --back C            shade: colour of dots whose normal faces away (default 1)\n"
    "  --passes N          shade: rows only when N > 0, columns only when N < 0, both when\n"
    "                      N = 0 (default)\n"
    "  --keys SCRIPT       apply the viewer's keys first, e.g. \"Alt-F5 Alt-F5 PgUp Right\"\n"
    "  --ulines N          intervals along u, 1 to 1000 (default 35)\n"
    "  --vlines N          intervals along v, 1 to 1000 (default 35)\n"
    "  --curvestep X       parameter step along a curve, 0.001 to 10 (default 0.09)\n"
    "\n"
    "Output:\n"
    "  --img FILE          save the screen as a raw image file; \".IMG\" is added to a\n"
    "                      name without a dot\n"
    "  --png FILE          save the screen as a 16-colour PNG\n"
    "  --svg FILE          save the picture as SVG: its lines, dots and texts as vectors\n"
    "  --img-to-png IN OUT convert a screen image file to PNG (nothing is drawn)\n"
    "  --png-to-img IN OUT convert a 16-colour PNG of the screen's size to a screen image\n"
    "\n"
    "Device:\n"
    "  --adapter NAME      %s\n"
    "  --trace FILE        write every graphics call to FILE\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad option or none;\n"
    "SIGINT, SIGTERM and SIGHUP end a run by that signal, its files removed.\n";

// "vga (640 x 480, default), ega (640 x 350) or ega64 (640 x 200)"
static std::string adapterhelp() {
    std::string help;
    for (int k = 0; k < adaptercount; k++) {
        const adapter& a = adapters[k];
        help += k == 0 ? "" : k + 1 == adaptercount ? " or " : ", ";
        help += std::string(a.name) + " (" + std::to_string(a.width) + " x " +
                std::to_string(a.height) + (k == 0 ? ", default)" : ")");
    }
    return help;
}

static void printusage(FILE* stream) {
    fprintf(stream, usage, adapterhelp().c_str());
}

static int badoption(const std::string& message) {
    fprintf(stderr, "bezierplot: %s\nTry 'bezierplot --help'.\n", message.c_str());
    return plotbadoption;
}

static bool renderernamed(const char* name, plotrenderer* renderer) {
    const char* names[] = {"mesh", "dots", "shade", "cells"};
    const plotrenderer renderers[] = {renderermesh, rendererdots, renderershade, renderercells};
    for (int i = 0; i < 4; ++i) {
        if (strcmp(name, names[i]) == 0) {
            *renderer = renderers[i];
            return true;
        }
    }
    return false;
}

static int colouroption(const std::string& name, const char* value, int16_t* colour) {
    long number = 0;
    if (!wholenumber(value, 0, 15, &number)) {
        return badoption(name + " wants a colour number from 0 to 15, not \"" + value + "\"");
    }
    *colour = static_cast<int16_t>(number);
    return -1;
}

static int countoption(const std::string& name, const char* value, int16_t* count) {
    long number = 0;
    if (!wholenumber(value, 1, 1000, &number)) {
        return badoption(name + " wants a whole number from 1 to 1000, not \"" + value + "\"");
    }
    *count = static_cast<int16_t>(number);
    return -1;
}

static int keysoption(const char* script, std::vector<uint8_t>* codes) {
    std::string badword;
    codes->clear();
    if (parsekeyscript(script, codes, &badword) == 0) {
        return badoption("--keys: \"" + excerptedtext(badword) + "\" is not a key");
    }
    return -1;
}

static int drawingoption(const std::string& name, const char* value, plotoptions* options) {
    long number = 0;
    if (name == "--renderer") {
        if (!renderernamed(value, &options->renderer)) {
            return badoption(std::string("--renderer wants mesh, dots, shade or cells, not \"") +
                             value + "\"");
        }
        return -1;
    }
    if (name == "--color") {
        return colouroption(name, value, &options->color);
    }
    if (name == "--front") {
        return colouroption(name, value, &options->frontcolor);
    }
    if (name == "--back") {
        return colouroption(name, value, &options->backcolor);
    }
    if (name == "--passes") {
        if (!wholenumber(value, INT16_MIN, INT16_MAX, &number)) {
            return badoption("--passes wants a whole number from " + std::to_string(INT16_MIN) +
                             " to " + std::to_string(INT16_MAX) + ", not \"" + value + "\"");
        }
        options->passes = static_cast<int16_t>(number);
        return -1;
    }
    if (name == "--ulines") {
        return countoption(name, value, &options->ulines);
    }
    if (name == "--vlines") {
        return countoption(name, value, &options->vlines);
    }
    if (name == "--curvestep") {
        if (!realnumber(value, 0.001, 10, &options->curvestep)) {
            return badoption(std::string("--curvestep wants a number from 0.001 to 10, not \"") +
                             value + "\"");
        }
        return -1;
    }
    if (name == "--keys") {
        return keysoption(value, &options->keycodes);
    }
    if (name == "--img") {
        options->imgpath = value;
        return -1;
    }
    if (name == "--svg") {
        options->svgpath = value;
        return -1;
    }
    options->pngpath = value;  // --png
    return -1;
}

static bool takesvalue(const std::string& name) {
    const char* names[] = {"--renderer", "--color",   "--front",     "--back", "--passes",
                           "--ulines",   "--vlines",  "--curvestep", "--keys", "--img",
                           "--png",      "--adapter", "--trace",     "--svg"};
    for (const char* candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

static int conversionoption(argumentcursor* cursor, plotoptions* options) {
    std::string name = cursor->name;
    if (cursor->attached != nullptr) {
        return badoption(name + " wants two file names: " + name + " IN OUT");
    }
    if (options->conversion != conversionnone) {
        return badoption("only one conversion at a time");
    }
    const char* input = optionvalue(cursor);
    const char* output = input == nullptr ? nullptr : optionvalue(cursor);
    if (output == nullptr || *input == '\0' || *output == '\0') {
        return badoption(name + " wants two file names: " + name + " IN OUT");
    }
    options->conversion = name == "--img-to-png" ? conversionimgtopng : conversionpngtoimg;
    options->input = input;
    options->output = output;
    return -1;
}

static int valueoption(argumentcursor* cursor, plotoptions* options, std::string* drawing) {
    std::string name = cursor->name;
    const char* value = optionvalue(cursor);
    if (value == nullptr) {
        return badoption(name + " wants a value");
    }
    if (*value == '\0' &&
        (name == "--img" || name == "--png" || name == "--svg" || name == "--trace")) {
        return badoption(name + " wants a file name");
    }
    if (name == "--adapter") {
        const adapter* named = adapternamed(value);
        if (named == nullptr) {
            return badoption("--adapter wants " + adapternames(", ", " or ") + ", not \"" + value +
                             "\"");
        }
        options->adapter = named->kind;
        return -1;
    }
    if (name == "--trace") {
        options->tracepath = value;
        return -1;
    }
    *drawing = name;
    return drawingoption(name, value, options);
}

static int oneoption(argumentcursor* cursor, plotoptions* options, std::string* drawing) {
    const std::string& name = cursor->name;
    if (!cursor->isoption) {
        return badoption("unexpected argument \"" + excerptedtext(name) + "\"");
    }
    if (name == "--help" || name == "--version") {
        if (cursor->attached != nullptr) {
            return badoption(name + " takes no value");
        }
        if (name == "--help") {
            printusage(stdout);
        } else {
            printf("bezierplot %s\n", BEZIER_VERSION);
        }
        return plotdone;
    }
    if (name == "--img-to-png" || name == "--png-to-img") {
        return conversionoption(cursor, options);
    }
    if (takesvalue(name)) {
        return valueoption(cursor, options, drawing);
    }
    return badoption("unknown option " + excerptedtext(name));
}

int parseplotoptions(int argc, char** argv, plotoptions* options) {
    argumentcursor cursor = startarguments(argc, argv);
    std::string drawing;  // the last drawing or output option seen
    bool anyargument = false;
    while (nextargument(&cursor)) {
        anyargument = true;
        int status = oneoption(&cursor, options, &drawing);
        if (status != -1) {
            return status;
        }
    }
    // Run bare (or with only the "--" that ends the options), the program would draw a
    // picture and save it nowhere: show how to use it.
    if (!anyargument) {
        printusage(stderr);
        return plotbadoption;
    }
    if (options->conversion != conversionnone && !drawing.empty()) {
        return badoption(drawing + " cannot be used with a conversion, which draws nothing");
    }
    return -1;
}
