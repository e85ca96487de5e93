/*
 * Turns the command line into a plotoptions record by means of a table, in which an entry pairs a
 * rule (name, kind of value, range, help text) with the setter that stores the value. readoptions
 * works through the arguments with that table and lists the rules it met; parseplotoptions then
 * uses the list for the checks that concern more than one option. The setters written here return
 * an empty string when they took the value and a message otherwise. Entries for help, version and
 * completion have no setter, as they store nothing.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/plot.h"
#include "device/arguments.h"
#include "device/contract/adapters.h"
#include "device/keys/keyscript.h"
#include "device/text/excerpt.h"

// Command line of bezierplot, read through its table of options. Every mistake here is a bad
// option (status 2): an unknown option, a missing value, a number that is not a number or
// lies outside its range (a zero or negative step would never end the renderers' loops), a
// bad key word.

static std::string plotpreface(const char*) {
    // The usage text is fixed, so the parameter stays unnamed.
    return "Usage: bezierplot [OPTION]...\n"
           "Draws the Bezier patch of bezierview once, on the headless device, and saves the\n"
           "screen; or converts a screen image file (.IMG) to PNG and back.\n"
           "\n";
}

static std::string plotepilogue() {
    // Only the sentence on ending a run depends on the build: console events on Windows, signals
    // elsewhere.
    const char* quit = thisbuild == forwindows
                           ? "Ctrl-C, Ctrl-Break and closing the console end a run, its files "
                             "removed.\n"
                           : "SIGINT, SIGTERM and SIGHUP end a run by that signal, its files "
                             "removed.\n";
    // The first piece must be a std::string, because two plain character pointers cannot be joined
    // with +.
    return std::string(
               "\n"
               "Exit status: 0 done, 1 a file could not be read or written, 2 bad option "
               "or none;\n") +
           quit;
}

// Pairs each word with the plotrenderer value that setchoice stores. A new renderer needs its enum
// value, a line here, a case in drawsurface and a mention in the help text of --renderer.
static std::vector<optionchoice> rendererchoices() {
    return {{"mesh", renderermesh, foreverybuild},
            {"dots", rendererdots, foreverybuild},
            {"shade", renderershade, foreverybuild},
            {"cells", renderercells, foreverybuild}};
}

// "vga (640 x 480, default), ega (640 x 350) or ega64 (640 x 200)"
static std::string adapterhelp() {
    std::string help;
    for (int k = 0; k < adaptercount; k++) {
        const adapter& a = adapters[k];
        // The first adapter gets no separator, the last gets " or " and those between get a comma.
        // Testing k == 0 first keeps a table of one adapter from starting with " or ". The word
        // "default" goes to entry 0, so that entry has to stay the one plotoptions starts with,
        // adaptervga.
        help += k == 0 ? "" : k + 1 == adaptercount ? " or " : ", ";
        help += std::string(a.name) + " (" + std::to_string(a.width) + " x " +
                std::to_string(a.height) + (k == 0 ? ", default)" : ")");
    }
    return help;
}

static std::string setkeys(plotoptions* options, const givenvalue& value) {
    std::string badword;
    // Emptied first, so that codes from an earlier --keys cannot mix with the new ones.
    options->keycodes.clear();
    if (parsekeyscript(value.text, &options->keycodes, &badword) == 0) {
        return "unknown key '" + excerptedtext(badword) + "' in --keys";
    }
    return {};
}

// Keeps the name as typed: checkfilenames and saveimgfile each complete it with completedimagename
// when they need it. Only the pointer is stored, so the text must last until the picture is saved.
static std::string setimg(plotoptions* options, const givenvalue& value) {
    options->imgpath = value.text;
    return {};
}

// One setter for both conversions; the template argument says which one the table entry stands
// for, and the two file names come as text and second.
template <plotconversion conversion>
static std::string setconversion(plotoptions* options, const givenvalue& value) {
    // Both conversions share the input and output fields, so a second one would overwrite the
    // first one's names. After --img-to-png A B, a following --png-to-img C D finds
    // conversionimgtopng here and is refused with A and B still in place; repeating the same
    // conversion is refused too.
    if (options->conversion != conversionnone) {
        return "only one conversion at a time";
    }
    options->conversion = conversion;
    options->input = value.text;
    options->output = value.second;
    return {};
}

// Group headings of the options. Table entries should use these arrays and not repeat their text,
// since drawsapicture compares a rule's group with them.
static const char drawing[] = "Drawing";
static const char output[] = "Output";
static const char device[] = "Device";

// bezierplot's options: the parser, --help and the bash completion all come from here.
static const option<plotoptions> plotoptiontable[] = {
    {.rule = {.name = "--renderer",
              .kind = takeschoice,
              .choices = rendererchoices,
              .group = drawing,
              .help = "mesh (the viewer's wireframe, default), dots, shade or cells"},
     .set = setchoice<&plotoptions::renderer>},
    {.rule = {.name = "--color",
              .kind = takeswhole,
              .valuename = "C",
              .low = 0,
              .high = 15,
              .group = drawing,
              .help = "colour 0 to 15 of mesh, dots and cells (default 1, blue)"},
     .set = setwhole<&plotoptions::color>},
    {.rule = {.name = "--front",
              .kind = takeswhole,
              .valuename = "C",
              .low = 0,
              .high = 15,
              .group = drawing,
              .help = "shade: colour of dots whose normal faces the eye (default 14)"},
     .set = setwhole<&plotoptions::frontcolor>},
    {.rule = {.name = "--back",
              .kind = takeswhole,
              .valuename = "C",
              .low = 0,
              .high = 15,
              .group = drawing,
              .help = "shade: colour of dots whose normal faces away (default 1)"},
     .set = setwhole<&plotoptions::backcolor>},
    {.rule = {.name = "--passes",
              .kind = takeswhole,
              .valuename = "N",
              .low = INT16_MIN,
              .high = INT16_MAX,
              .group = drawing,
              .help = "shade: rows only when N > 0, columns only when N < 0, both when N = 0 "
                      "(default)"},
     .set = setwhole<&plotoptions::passes>},
    {.rule = {.name = "--keys",
              .kind = takeskeys,
              .valuename = "SCRIPT",
              .group = drawing,
              .help = "apply the viewer's keys first, e.g. \"Alt-F5 Alt-F5 PgUp Right\""},
     .set = setkeys},
    {.rule = {.name = "--net",
              .kind = takesfile,
              .valuename = "FILE",
              .group = drawing,
              .help = "start from the nine control points of FILE (\"-\": standard input), "
                      "as bezierview's closing report writes them"},
     .set = settext<&plotoptions::netpath>},
    {.rule = {.name = "--ulines",
              .kind = takeswhole,
              .valuename = "N",
              .low = 1,
              .high = 1000,
              .group = drawing,
              .help = "intervals along u, 1 to 1000 (default 35)"},
     .set = setwhole<&plotoptions::ulines>},
    {.rule = {.name = "--vlines",
              .kind = takeswhole,
              .valuename = "N",
              .low = 1,
              .high = 1000,
              .group = drawing,
              .help = "intervals along v, 1 to 1000 (default 35)"},
     .set = setwhole<&plotoptions::vlines>},
    {.rule = {.name = "--curvestep",
              .kind = takesreal,
              .valuename = "X",
              .low = 0.001,
              .high = 10,
              .group = drawing,
              .help = "parameter step along a curve, 0.001 to 10 (default 0.09)"},
     .set = setreal<&plotoptions::curvestep>},
    {.rule = {.name = "--img",
              .kind = takesfile,
              .valuename = "FILE",
              .group = output,
              .help = "save the screen as a raw image file; \".IMG\" is added to a name "
                      "without a dot"},
     .set = setimg},
    {.rule = {.name = "--png",
              .kind = takesfile,
              .valuename = "FILE",
              .group = output,
              .help = "save the screen as a 16-colour PNG",
              .builds = forposix | forwindows},
     .set = settext<&plotoptions::pngpath>},
    {.rule = {.name = "--svg",
              .kind = takesfile,
              .valuename = "FILE",
              .group = output,
              .help = "save the picture as SVG: its lines, dots and texts as vectors"},
     .set = settext<&plotoptions::svgpath>},
    {.rule = {.name = "--obj",
              .kind = takesfile,
              .valuename = "FILE",
              .group = output,
              .help = "save the patch as a Wavefront OBJ mesh, with the control net"},
     .set = settext<&plotoptions::objpath>},
    {.rule = {.name = "--stl",
              .kind = takesfile,
              .valuename = "FILE",
              .group = output,
              .help = "save the patch as a binary STL mesh"},
     .set = settext<&plotoptions::stlpath>},
    {.rule = {.name = "--img-to-png",
              .kind = takesfilepair,
              .valuename = "IN OUT",
              .group = output,
              .help = "convert a screen image file to PNG (nothing is drawn)",
              .builds = forposix | forwindows},
     .set = setconversion<conversionimgtopng>},
    {.rule = {.name = "--png-to-img",
              .kind = takesfilepair,
              .valuename = "IN OUT",
              .group = output,
              .help = "convert a 16-colour PNG of the screen's size to a screen image",
              .builds = forposix | forwindows},
     .set = setconversion<conversionpngtoimg>},
    {.rule = {.name = "--adapter",
              .kind = takeschoice,
              .choices = adapterchoices,
              .group = device,
              .help = "",
              .morehelp = adapterhelp},
     .set = setchoice<&plotoptions::adapter>},
    {.rule = {.name = "--trace",
              .kind = takesfile,
              .valuename = "FILE",
              .group = device,
              .help = "write every graphics call to FILE"},
     .set = settext<&plotoptions::tracepath>},
    {.rule =
         {.name = "--help", .kind = showshelp, .group = device, .help = "show this help and exit"}},
    {.rule = {.name = "--version",
              .kind = showsversion,
              .group = device,
              .help = "show the version and exit"}},
    {.rule = {.name = "--bash-completion", .kind = showscompletion}},
};

// What readoptions, optionhelp and optionerror need to know about the program beyond its options:
// the name for messages, the texts around the option list and the version, which comes from a
// macro.
static const optionprogram plotprogram = {
    .name = "bezierplot",
    .preface = plotpreface,
    .epilogue = plotepilogue,
    .version = BEZIER_VERSION,
};

const optionrules& plotoptionrules() {
    // Built from the table on the first call and kept until the program ends, so callers may hold
    // on to the reference.
    static const optionrules rules = rulesof(plotoptiontable);
    return rules;
}

// Whether the rule draws or saves a picture, which a conversion does not.
static bool drawsapicture(const optionrule& rule) {
    // File pairs are the two conversions themselves, so --png counts as drawing and --img-to-png
    // does not. The whole drawing group counts, --net and --keys included, while --adapter and
    // --trace lie in the device group and may go with a conversion.
    return rule.group == drawing || (rule.group == output && rule.kind != takesfilepair);
}

int parseplotoptions(int argc, char** argv, plotoptions* options) {
    optionrules seen;
    int status = readoptions(argc, argv, plotprogram, plotoptiontable, options, &seen);
    // Any value but -1 is already the exit status, after help or a bad option for example, and the
    // checks below are skipped.
    if (status != -1) {
        return status;
    }
    // Run bare (or with only the "--" that ends the options), the program would draw a
    // picture and save it nowhere: show how to use it.
    if (seen.empty()) {
        // The help goes to standard error with status 2 here, because a bare run counts as a
        // mistake.
        fputs(optionhelp(plotprogram, plotoptionrules()).c_str(), stderr);
        return plotbadoption;
    }
    // Checked only after the whole line is read, so the order of options does not matter: --png
    // a.png before --img-to-png A B is refused just as it is after it. The message names the first
    // such option in the list.
    for (const optionrule* rule : seen) {
        if (options->conversion != conversionnone && drawsapicture(*rule)) {
            return optionerror(
                plotprogram.name,
                std::string(rule->name) + " cannot be used with a conversion, which draws nothing");
        }
    }
    // Tells bezierplotprogram to go on to runplot with the filled options.
    return -1;
}
