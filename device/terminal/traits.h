#pragma once

#include "device/keys/terminaldecoder.h"
#include "device/terminal/cellpainter.h"
#include "device/terminal/cells.h"
#include "device/terminal/query.h"

// What the terminal is and can do, worked out in one place from what the environment says of
// it and what it answered at start. The painter, the flow control, the key reader and the
// start-up query all take their part of it from here.

// The environment's word on the terminal, as the program found it.
struct terminalenvironment {
    const char* term = nullptr;       // TERM
    const char* tmux = nullptr;       // TMUX: set inside tmux
    const char* sty = nullptr;        // STY: GNU screen's session
    const char* colorterm = nullptr;  // COLORTERM
    bool realxterm = false;           // XTERM_VERSION set: xterm says it is itself
    bool remote = false;              // SSH_CONNECTION or SSH_TTY set: a remote session
};
// The only reader of these variables.
terminalenvironment currentterminalenvironment();

// What the run asks of the picture (from the device settings) and the console's code page.
struct terminalchoices {
    const char* cells = nullptr;  // a cell mode's name; set at all, the picture is never an image
    bool reducedimage = false;    // an image too large is reduced to fit, not shown as cells
    bool cp437 = false;           // the console is in code page 437, not UTF-8
};

// What the start-up query brought back, and how long its answer took (-1: none came).
struct terminalanswers {
    queryanswer answer = {false, false, false, false, false};
    int roundtripms = -1;
};

enum multiplexer { multiplexernone, multiplexertmux, multiplexerscreen };
enum pixelkind { pixelsnone, pixelskitty, pixelssixel };

struct terminaltraits {
    bool usable;           // TERM is set and not dumb
    multiplexer between;   // a multiplexer between the program and the terminal
    bool askkittyimages;   // the kitty query may be sent: nothing would show or keep it
    bool erasesincolour;   // an erase shows the background colour set
    bool alternatescreen;  // the screen need not be cleared at the end
    cellmode cells;        // the cells of a picture that is no image
    colordepth depth;      // 24-bit colour or the 16 ANSI colours
    bool canrepeat;        // the last character is repeated by CSI n b
    pixelkind images;      // what the terminal answered it shows, none when cells are asked
    bool reducedimage;     // an image too large is reduced to fit
    keyfamily keys;        // what its function keys' sequences mean
    bool kittykeys;        // it speaks the kitty keyboard protocol
    bool remote;           // the keys come over a network
    int roundtripms;       // the start-up query's round trip, -1 unanswered
    int keyroundtripms;    // the keys' terminal's round trip: -1 when a multiplexer answered
    bool answersstatus;    // it answers a status request, so frames may wait for it
};

// Pure: the traits of a terminal in this environment, for these choices and answers (null
// before the query was asked: then as a terminal that answered nothing).
terminaltraits terminaltraitsof(const terminalenvironment& environment,
                                const terminalchoices& choices, const terminalanswers* answers);

// The key reader's part of the traits, handed to it (keys/termkeys.h).
void handkeytraits(const terminaltraits& traits);
