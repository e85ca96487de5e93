#pragma once

#include <cstddef>
#include <cstdint>

#include "device/keys/keycodes.h"
#include "device/keys/terminaldecoder.h"

// Reads keys from a terminal in raw mode, through the decoder of its key sequences, with the
// lone-Esc timeout applied: the readkey() encoding of the backends, keyquit at the end of
// input or on a quit request. Used for the console key (the help screen) and by the
// terminal backend.

// The terminal sends its characters in UTF-8 (the default), or as code-page-437 bytes.
void setterminalkeysutf8(bool utf8);

// What the terminal's function keys send (its TERM says), for the decoders started after this.
void setterminalkeyfamily(keyfamily family);

// The keys come over a network (an SSH session): a lone Esc is waited for longer.
void setremotesession(bool remote);

// The terminal sends Esc unambiguously (the kitty keyboard protocol is on): the readers stop
// taking a lone Esc byte that nothing follows for the Esc key. Otherwise they wait the lone-Esc
// timeout: a few of the terminal's round trips where one was measured (see below), else the
// local wait, longer in a remote session (see setremotesession).
void setescunambiguous(bool unambiguous);

// The round trip to the terminal the keys come from, in milliseconds, as the terminal device
// measured it at start; -1 when nothing measured it, or when what answered was not the
// terminal the keys are typed on (a multiplexer answers for itself).
void setterminalroundtrip(int milliseconds);

// How long the readers wait for the rest of a begun sequence: -1 for as long as it takes
// (unambiguous), else never less than a local terminal needs nor more than a remote session
// is given without a measure. Pure, for the settings above.
int sequencewaitms(bool unambiguous, bool remote, int roundtripms);

// Bytes read from the terminal by someone else (the start-up query), for the next key reads.
void feedterminalkeys(int fd, const uint8_t* bytes, size_t count);
// How many of wanted bytes may be read from the terminal now and fed: fewer, or none, while
// the keys not yet taken fill the queue. The readers here never read more than that, so a
// flood of keys waits in the terminal's buffer instead of being lost.
size_t terminalkeyroom(size_t wanted);
// Decodes whatever the terminal has sent so far, without waiting: its answers among the keys;
// as much of it as the queue of keys takes.
void pollterminalkeys(int fd);
// The status reports decoded so far from the terminal being read (its answers ESC [ 0 n to
// ESC [ 5 n, which are no keys).
unsigned long terminalstatusreports();

// While wanted (the terminal device shows the graphics, with mouse reporting on) a mouse
// report is read as keymouse, the report then in lastterminalmouse(); otherwise reports are
// passed over.
void setterminalmouse(bool wanted);
mousereport lastterminalmouse();

int readterminalkey(int fd);
// Like readterminalkey, but also returns keywake when wakefd (if not -1) becomes readable,
// when a status report arrives, and once timeoutms (if not -1) have passed with no key.
int readterminalkeyorwake(int fd, int wakefd, int timeoutms = -1);
