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

// The terminal sends Esc unambiguously (the kitty keyboard protocol is on): the readers stop
// taking a lone Esc byte that nothing follows for the Esc key. Otherwise they wait the lone-Esc
// timeout, longer in a remote session (SSH_CONNECTION or SSH_TTY set).
void setescunambiguous(bool unambiguous);

// Bytes read from the terminal by someone else (the start-up query), for the next key reads.
void feedterminalkeys(int fd, const uint8_t* bytes, size_t count);

// While wanted (the terminal device shows the graphics, with mouse reporting on) a mouse
// report is read as keymouse, the report then in lastterminalmouse(); otherwise reports are
// passed over.
void setterminalmouse(bool wanted);
mousereport lastterminalmouse();

int readterminalkey(int fd);
// Like readterminalkey, but also returns keywake when wakefd (if not -1) becomes readable.
int readterminalkeyorwake(int fd, int wakefd);
