#pragma once

// The one space of key codes every reader of keys answers in. An ordinary key is its code,
// 0 to 255; a key of two codes (function, cursor and page keys: 0 and then a second code)
// is keyextended plus the second code. The negative values are the readers' other answers;
// each has its own value so that no answer can pass for another.

const int keyextended = 256;
// The user ended the program (the window closed, a quit signal, the end of input): acts as
// Esc, and every later read gives Esc too.
const int keyquit = -1;
// An event that gives the program nothing (a key release, a key no table names).
const int nokey = -2;
// The extra descriptor a reader was asked to watch became readable.
const int keywake = -3;
// Ctrl-C sent as a key sequence (the kitty keyboard protocol does, instead of SIGINT); the
// readers give keyquit for it.
const int keyinterrupt = -4;
// A decoder has no key ready yet: more bytes are needed.
const int keynone = -5;
// A decoder has a mouse report ready, which it keeps for the caller until the next one
// (terminaldecoder.h); never a reader's answer.
const int keymouse = -6;
