/*
 * Describes the viewer's command line as a table and turns arguments and environment into
 * devicesettings. Each row of viewoptions joins a rule (name, kind, choices, help, builds) to a
 * setter, while the functions above it supply the choices and the help that depend on the
 * backends, the adapters or the build. parsedeviceoptions is the way in: it reads the picture
 * variables, lets readoptions apply the table, checks what concerns two options together, and
 * turns to BEZIERVIEW_LANG last.
 */
#include "device/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/arguments.h"
#include "device/backends.h"
#include "device/contract/adapters.h"
#include "device/contract/backend.h"
#include "device/contract/settings.h"
#include "device/keys/pointer.h"

#ifndef BEZIER_VERSION
// Stands in when the build defines no version, so that --version still has something to print.
#define BEZIER_VERSION "unknown"
#endif

// What --device does, from the table: auto tries the automatic backends, in order;
// the others are told by their own description.
static std::string devicehelp() {
    // Automatic backends are strung into one sentence in table order, the others get a sentence
    // each. With two automatic ones the text reads "auto (the default) A, else B; with neither,
    // graphics cannot be opened.", followed by the rest, each under its own name.
    std::string automatic, others;
    int tried = 0;
    for (int i = 0; i < backendcount; i++) {
        const backend* b = backends[i];
        if (b->automatic) {
            // The count goes up as the separator is chosen, so the first description gets none;
            // afterwards it also picks the wording for one, two or more.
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
    return text + others;
}

// "640x480 (vga, the default), 640x350 or 640x200"
static std::string adaptersizes() {
    std::string sizes;
    for (int k = 0; k < adaptercount; k++) {
        const adapter& a = adapters[k];
        // The first test comes before the last-entry test, so a table of a single adapter does not
        // begin with " or ".
        sizes += k == 0 ? "" : k + 1 == adaptercount ? " or " : ", ";
        sizes += std::to_string(a.width) + "x" + std::to_string(a.height);
        // The first row of the adapters table is announced as the default, so reordering that
        // table changes what the help says.
        sizes += k == 0 ? std::string(" (") + a.name + ", the default)" : "";
    }
    return sizes;
}

// The text of the help around the table's options.
static std::string viewpreface(const char* program) {
    return std::string("Usage: ") + program + " [OPTION]...\n" +
           "\n"
           "Device options (the program itself takes no arguments):\n";
}

// How the program is asked to end, and how it is suspended, in the words of the build's system.
static const char* quitwords() {
    if (thisbuild == forwindows) {
        return "Ctrl-C and Ctrl-Break in the console, and closing the console, act as Esc.";
    }
    return "The signals SIGINT, SIGTERM and SIGHUP act as Esc; in the terminal device Ctrl-Z "
           "suspends the program.";
}

// Whether the build records the GIF, as the table says.
static bool gifrecorded() {
    // The answer follows the builds named in the --record row of viewoptions, so the exit status
    // text changes along with that row. The look-up is by name and its result is used directly:
    // renaming the option means changing the name here too.
    return optionshown(*rulenamedin(deviceoptionrules(), "--record"));
}

static std::string viewepilogue() {
    // snprintf cuts the text at 599 characters without a word, so a longer paragraph needs a
    // larger buffer. The distances are filled in from the pointer constants, which keeps the help
    // in step with them.
    char pointer[600];
    std::snprintf(
        pointer, sizeof pointer,
        "The mouse and touch give keys too, in the window and in a terminal that reports the "
        "mouse, counted in the picture's own pixels (640 across): a wheel notch is PgUp (away "
        "from you) or PgDn; a drag with the left button or one finger is an arrow per %d "
        "pixels of travel, Right or Left across, Down or Up along; a drag begun within %d "
        "pixels of a control point's marker is Alt-Fn per %d pixels up, Ctrl-Fn down, for "
        "that point n; two fingers %d pixels further apart are PgUp, closer PgDn.",
        pointerdragstep, pointermarkerreach, pointerdragstep, pointerpinchstep);
    // Built at each call, since the quit words and the list of options that can fail to write
    // depend on the build.
    return "\n" +
           helpparagraph(
               std::string("Without --keys, keys come from the window or terminal that shows the "
                           "graphics, and from standard input while no graphics are shown (and "
                           "always when headless). When standard input is not a terminal its "
                           "bytes are the key codes, and its end is Esc; with the window, keys "
                           "then come from the window only, which shows the help screen and the "
                           "closing report itself. ") +
                   quitwords(),
               0) +
           "\n" + helpparagraph(pointer, 0) + "\n" +
           helpparagraph(
               "Exit status: 0 after Esc, 1 the report or help lost on standard output, 2 bad "
               "option, or a trace file, frames folder or recording that cannot be opened, 3 a "
               "trace, frame or recording (" +
                   std::string(gifrecorded() ? "--record, --svg" : "--svg") +
                   ") that could not be written (no file is left under its name), 255 the graphics "
                   "could not be opened.",
               0);
}

static std::vector<optionchoice> devicechoices() {
    // Number 0 is auto and a backend's number is its index plus one, so the first backend does not
    // share auto's number. The --device row stores its value with settext, not with setchoice as
    // the other choice rows do.
    std::vector<optionchoice> choices = {{"auto", 0, foreverybuild}};
    for (int i = 0; i < backendcount; i++) {
        choices.push_back({backends[i]->name, i + 1, foreverybuild});
    }
    return choices;
}

static std::vector<optionchoice> scalingchoices() {
    // The words are looked up by the same constants that serve as values, so a word cannot drift
    // away from its number. The builds match those of the --scaling row.
    return {{pixelscalingwords[scalingsharp], scalingsharp, forposix | forwindows},
            {pixelscalingwords[scalingnearest], scalingnearest, forposix | forwindows}};
}

static std::vector<optionchoice> consolechoices() {
    return {{"utf8", consoleutf8, foreverybuild}, {"cp437", consolecp437, foreverybuild}};
}

// English comes from the gettext catalogue, which the Windows build lacks.
static std::vector<optionchoice> languagechoices() {
    return {{"pt", languageportuguese, foreverybuild}, {"en", languageenglish, forposix | forweb}};
}

static std::string languagehelp() {
    // A throwaway rule with just a name and the choices is enough to ask which languages this
    // build keeps. More than one means that English is there; the help then also mentions the
    // environment variable, which would have nothing to choose otherwise.
    bool english = buildchoices({.name = "--lang", .choices = languagechoices}).size() > 1;
    return english ? "the program's texts in Portuguese (the default) or English; the "
                     "environment variable BEZIERVIEW_LANG says the same, and the option has "
                     "the last word"
                   : "the program's texts in Portuguese (this build has no other language)";
}

static std::string adapterhelp() {
    // Given to the table as morehelp, with the fixed help left empty, because the sizes have to be
    // put together from the adapters table at run time. --device and --lang do the same.
    return "screen of " + adaptersizes();
}

// Plain text, not drawn from a table of keys: a key name added to or taken from the scripts has to
// be changed here by hand.
static const char* const helpkeys =
    "take the keys from SCRIPT instead of the keyboard: key names separated by blanks, any "
    "case: F1..F10, Shift-F1.., Ctrl-F1.., Alt-F1.., Up, Down, Left, Right, PgUp, PgDn, Home, "
    "End, Ins, Del, Esc, Enter, Tab, Backspace, Space, or one printable character. When the "
    "script is used up, every further key is Esc.";

// The viewer's options: the parser, --help and the bash completion all come from here.
static const option<devicesettings> viewoptions[] = {
    {.rule = {.name = "--device",
              .kind = takeschoice,
              .choices = devicechoices,
              .help = "",
              .morehelp = devicehelp},
     .set = settext<&devicesettings::device>},
    {.rule = {.name = "--keys", .kind = takeskeys, .valuename = "SCRIPT", .help = helpkeys},
     .set = settext<&devicesettings::keys>},
    {.rule = {.name = "--continue",
              .help = "with --keys: once the script is used up, the keys come from the keyboard "
                      "or standard input, as without --keys"},
     .set = setflag<&devicesettings::keysthenuser>},
    {.rule = {.name = "--net",
              .kind = takesfile,
              .valuename = "FILE",
              .help = "start from the nine control points of FILE (\"-\": standard input), "
                      "written as the closing report writes them: the report of one run starts "
                      "the next"},
     .set = settext<&devicesettings::netpath>},
    {.rule = {.name = "--trace",
              .kind = takesfile,
              .valuename = "FILE",
              .help = "write one line per drawing call and key read to FILE"},
     .set = settext<&devicesettings::tracepath>},
    {.rule = {.name = "--frames",
              .kind = takesfolder,
              .valuename = "DIR",
              .help = "write each complete frame to DIR/frame-0001.png, ...",
              .builds = forposix | forwindows},
     .set = settext<&devicesettings::framesdir>},
    {.rule = {.name = "--record",
              .kind = takesfile,
              .valuename = "FILE",
              .help = "record the run as an animated GIF: one frame per frame drawn, each shown "
                      "for the time to the next key (at most 2 s)",
              .builds = forposix},
     .set = settext<&devicesettings::recordpath>},
    {.rule = {.name = "--record-delay",
              .kind = takeswhole,
              .valuename = "MS",
              .low = 20,
              .high = 655350,
              .help = "show each frame of the GIF for MS milliseconds, 20 to 655350; 1000 when "
                      "the keys come from --keys or a pipe",
              .builds = forposix},
     .set = setwhole<&devicesettings::recorddelay>},
    {.rule = {.name = "--svg",
              .kind = takesfolder,
              .valuename = "DIR",
              .help = "write each complete frame as vectors to DIR/frame-0001.svg, ..."},
     .set = settext<&devicesettings::svgdir>},
    {.rule = {.name = "--adapter",
              .kind = takeschoice,
              .choices = adapterchoices,
              .help = "",
              .morehelp = adapterhelp},
     .set = setchoice<&devicesettings::adapter>},
    {.rule = {.name = "--console",
              .kind = takeschoice,
              .choices = consolechoices,
              .help = "console text in UTF-8 (the default) or as code page 437 bytes"},
     .set = setchoice<&devicesettings::console>},
    {.rule = {.name = "--scaling",
              .kind = takeschoice,
              .choices = scalingchoices,
              .help = "a window picture between whole scales drawn sharp (the default: every "
                      "pixel the same size, its edges blended) or nearest (each window pixel "
                      "one of the screen's)",
              .builds = forposix | forwindows},
     .set = setchoice<&devicesettings::scaling>},
    {.rule = {.name = "--lang",
              .kind = takeschoice,
              .choices = languagechoices,
              .help = "",
              .morehelp = languagehelp},
     .set = setchoice<&devicesettings::language>},
    {.rule =
         {.name = "--help", .alias = "-h", .kind = showshelp, .help = "show this help and exit"}},
    {.rule = {.name = "--version", .kind = showsversion, .help = "show the version and exit"}},
    {.rule = {.name = "--bash-completion", .kind = showscompletion}},
};

// The preface and the epilogue are given as functions, not finished strings, so the epilogue can
// consult the option table and the build when the help is asked for. The name is a default that
// parsedeviceoptions replaces in a copy.
static const optionprogram viewprogram = {
    .name = "bezierview",
    .preface = viewpreface,
    .epilogue = viewepilogue,
    .version = BEZIER_VERSION,
};

const optionrules& deviceoptionrules() {
    // Built on the first call and kept for the rest of the run, so the reference returned stays
    // valid and callers may hold on to rows found in it.
    static const optionrules rules = rulesof(viewoptions);
    return rules;
}

// BEZIERVIEW_LANG chooses the language as --lang does, when the command line did not.
static bool languagefromenvironment(devicesettings* settings, std::string* message) {
    const char* value = std::getenv("BEZIERVIEW_LANG");
    // A variable set to nothing counts as not set: the language stays as it was and no error
    // arises.
    if (value == nullptr || *value == 0) {
        return true;
    }
    const optionrule& lang = *rulenamedin(deviceoptionrules(), "--lang");
    // Only the languages of this build are tried, so "en" is refused on Windows just as an unknown
    // word is. Then the message names the variable, not the option, as the source of the bad
    // value, and the settings are left alone.
    for (const optionchoice& c : buildchoices(lang)) {
        if (c.word == value) {
            settings->language = static_cast<textlanguage>(c.value);
            return true;
        }
    }
    *message = badvaluemessage(lang, value, "BEZIERVIEW_LANG");
    return false;
}

// What the terminal's picture is to be, as BEZIERVIEW_CELLS and BEZIERVIEW_IMAGE say.
static void terminalpicturefromenvironment(devicesettings* settings) {
    const char* image = std::getenv("BEZIERVIEW_IMAGE");
    // Handed on as getenv gives it, null when the variable is not set; nothing is checked here.
    // The image variable counts only when it is exactly "reduced", and any other value is passed
    // over without an error.
    settings->terminalcells = std::getenv("BEZIERVIEW_CELLS");
    settings->reducedimage = image != nullptr && std::strcmp(image, "reduced") == 0;
}

// Returns -1 when the program should go on, otherwise the status to end with. Settings may be
// partly filled in when a status comes back, since the environment and the options read before the
// stop have already been applied.
int parsedeviceoptions(int argc, char** argv, const char* program, devicesettings* settings) {
    settings->program = program;
    terminalpicturefromenvironment(settings);
    // A copy, because viewprogram is constant and the help and errors should carry the name the
    // caller gave.
    optionprogram named = viewprogram;
    named.name = program;
    optionrules seen;
    int status = readoptions(argc, argv, named, viewoptions, settings, &seen);
    if (status != -1) {
        return status;
    }
    // Checked once all the arguments are read, so the order does not matter: --continue may stand
    // before --keys.
    if (settings->keysthenuser && settings->keys == nullptr) {
        return optionerror(program, "option '--continue' needs --keys");
    }
    std::string message;
    // Whether --lang was given is told from the options seen, not from the language set: an
    // explicit "--lang pt" equals the default and must still win over BEZIERVIEW_LANG=en.
    bool languagegiven = false;
    for (const optionrule* rule : seen) {
        languagegiven = languagegiven || std::strcmp(rule->name, "--lang") == 0;
    }
    // The variable is not even looked at when --lang was given, so a bad value in it stops the
    // program only when it would have been used.
    if (!languagegiven && !languagefromenvironment(settings, &message)) {
        return optionerror(program, message);
    }
    return -1;
}
