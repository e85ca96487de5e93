#include "device/terminal/traits.h"

#include <cstdlib>
#include <cstring>

#include "device/keys/termkeys.h"

static bool startswith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

static bool named(const char* text, const char* name) {
    return text != nullptr && std::strcmp(text, name) == 0;
}

static bool nonempty(const char* text) {
    return text != nullptr && text[0] != 0;
}

terminalenvironment currentterminalenvironment() {
    terminalenvironment environment;
    environment.term = std::getenv("TERM");
    environment.tmux = std::getenv("TMUX");
    environment.sty = std::getenv("STY");
    environment.colorterm = std::getenv("COLORTERM");
    environment.realxterm = std::getenv("XTERM_VERSION") != nullptr;
    environment.remote =
        std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr;
    return environment;
}

// tmux: TMUX names its server, or TERM says so. GNU screen: STY names its session, and a TERM
// of screen outside tmux is screen too.
static multiplexer multiplexerof(const terminalenvironment& environment) {
    if (nonempty(environment.tmux) || startswith(environment.term, "tmux")) {
        return multiplexertmux;
    }
    if (nonempty(environment.sty) || startswith(environment.term, "screen")) {
        return multiplexerscreen;
    }
    return multiplexernone;
}

// The Linux console would print the kitty query, and so would rxvt and urxvt, which show an
// APC string as text; tmux and screen take a kitty graphics command for a window title and
// keep it, and neither shows kitty images of its own.
static bool mayaskkittyimages(const terminalenvironment& environment, multiplexer between) {
    bool printsapc = named(environment.term, "linux") || startswith(environment.term, "rxvt") ||
                     startswith(environment.colorterm, "rxvt");
    return !printsapc && between == multiplexernone;
}

// A console in code page 437 has the half blocks only; a cell mode named is that mode; else
// the one the terminal can show.
static cellmode cellsof(const terminalenvironment& environment, const terminalchoices& choices) {
    cellmode chosen = cellbraille;
    if (choices.cp437) {
        return cellhalf;
    }
    if (cellmodeofname(choices.cells, &chosen)) {
        return chosen;
    }
    return defaultcellmode(environment.term, false);
}

// Images where the terminal answered that it shows them, unless cells were asked for.
static pixelkind imagesof(const terminalchoices& choices, const queryanswer& answer) {
    return choices.cells != nullptr ? pixelsnone
           : answer.kitty           ? pixelskitty
           : answer.sixel           ? pixelssixel
                                    : pixelsnone;
}

terminaltraits terminaltraitsof(const terminalenvironment& environment,
                                const terminalchoices& choices, const terminalanswers* answers) {
    terminalanswers given = answers != nullptr ? *answers : terminalanswers();
    multiplexer between = multiplexerof(environment);
    terminaltraits traits = {};
    traits.usable = nonempty(environment.term) && !named(environment.term, "dumb");
    traits.between = between;
    traits.askkittyimages = mayaskkittyimages(environment, between);
    traits.erasesincolour = termerasesincolour(environment.term, between == multiplexertmux,
                                               between == multiplexerscreen);
    // The Linux console has no alternate screen, nor has GNU screen unless told so.
    traits.alternatescreen = !named(environment.term, "linux") && between != multiplexerscreen;
    traits.cells = cellsof(environment, choices);
    traits.depth = colordepthofenv(environment.colorterm);
    traits.canrepeat =
        !choices.cp437 &&
        termrepeats(environment.term, environment.realxterm && between == multiplexernone);
    traits.images = imagesof(choices, given.answer);
    traits.reducedimage = choices.reducedimage;
    traits.keys = keyfamilyofterm(environment.term);
    traits.kittykeys = given.answer.kittykeys;
    traits.remote = environment.remote;
    traits.roundtripms = given.roundtripms;
    // A multiplexer answers for itself: its round trip is not that of the keys' terminal.
    traits.keyroundtripms = between == multiplexernone ? given.roundtripms : -1;
    traits.answersstatus = given.answer.status;
    return traits;
}

void handkeytraits(const terminaltraits& traits) {
    setterminalkeyfamily(traits.keys);
    setremotesession(traits.remote);
    setescunambiguous(traits.kittykeys);
    setterminalroundtrip(traits.keyroundtripms);
}
