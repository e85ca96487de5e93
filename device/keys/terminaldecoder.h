#pragma once

#include <cstddef>
#include <cstdint>

#include "device/keys/keycodes.h"
#include "device/text/utf8.h"

// Turns the bytes a terminal sends for its keys into the key codes of the PC keyboard: an
// ordinary byte is its own code (a UTF-8 character its code-page-437 code), a function, cursor or
// page key is keyextended plus its second code (F1 59, Shift-F1 84, Ctrl-F1 94, Alt-F1 104, Up 72,
// ...). Bytes in, keys out: the decoder never reads or waits; the caller applies the lone-Esc
// timeout.

// Terminals disagree only on what ESC [ 23~ to ESC [ 34~ mean.
enum keyfamily {
    keyfamilyxterm,  // xterm, VTE, kitty, tmux, screen: 23~ F11, 24~ F12, 25~.. Shift-F3..
    keyfamilyrxvt,   // rxvt, PuTTY: Shift adds ten, 23~ Shift-F1 .. 34~ Shift-F10
    keyfamilylinux,  // Linux console: Shift adds twelve, 25~ Shift-F1 .. 34~ Shift-F8
};

keyfamily keyfamilyofterm(const char* term);

// Keys decoded and not yet taken; a read of the terminal gives at most a few hundred. Beyond
// this many, further keys are dropped.
const int keydecoderqueue = 1024;
const int keydecoderlimit = 32;  // longest key sequence kept; longer ones are dropped

// A mouse report, in xterm's SGR form (ESC [ < button ; column ; row M, or m for a release)
// or the older one of three bytes (ESC [ M, then each value plus 32): the button as sent
// (0, 1, 2 the buttons, 3 none, plus 4 for Shift, 8 Alt, 16 Ctrl, 32 a motion; 64 and 65
// the wheel up and down) and the cell, from 1.
struct mousereport {
    int button;
    int column, row;
    bool released;
};

struct keydecoder {
    keyfamily family;
    uint8_t sequence[keydecoderlimit];  // the sequence so far, from its ESC
    int length;
    bool escprefix;    // an ESC came before this sequence (Alt in rxvt and PuTTY)
    bool overlong;     // the sequence outgrew the buffer: deliver nothing for it
    bool instring;     // inside a terminal's reply string (APC, DCS, OSC): swallowed
    bool stringesc;    // an ESC inside such a string, which ends it
    bool utf8;         // the terminal sends characters in UTF-8 (else code-page-437 bytes)
    utf8decoder text;  // a UTF-8 character so far
    int olderreport;   // bytes still to come of a mouse report in the older form
    int keys[keydecoderqueue];
    mousereport reports[keydecoderqueue];  // beside each keymouse among the keys
    mousereport lastreport;                // the report of the last keymouse taken
    int first, count;
    // The terminal's status reports (ESC [ 0 n, its answer to ESC [ 5 n) decoded so far: no
    // key, but the sign that the terminal has shown everything sent before the request.
    unsigned long statusreports;
};

void startkeydecoder(keydecoder* decoder, keyfamily family, bool utf8 = true);
void decodekeybyte(keydecoder* decoder, uint8_t byte);
// No further byte came within the lone-Esc timeout: a waiting Esc is a key of its own, a
// half-received sequence is dropped.
void decodekeytimeout(keydecoder* decoder);
// True while a sequence has begun and is not finished (the reader then waits the timeout).
bool keydecoderwaiting(const keydecoder* decoder);
// The next decoded key (keyinterrupt for Ctrl-C sent as a key sequence, keymouse for a
// mouse report), or keynone when none is ready.
int nextdecodedkey(keydecoder* decoder);
// The report of the keymouse last taken.
mousereport lastmousereport(const keydecoder* decoder);
