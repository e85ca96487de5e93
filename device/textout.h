#pragma once

#include <cstddef>
#include <string>

#include "device/contract/settings.h"

// Console text, written in code page 437 and shown on standard output in UTF-8 (or as the
// raw code-page-437 bytes with --console cp437). Output is flushed before any key is read.
void setconsolemode(consolemode mode);
int consoleprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleflush();
// While on (the session turns it on when the console's keys come from a terminal and standard
// output is a file, which nobody sees as it is written), the text written since the last key wait
// is kept, and shown on that terminal by consoleshowbeforekey, so that the user sees what the key
// is awaited for (the help screen). Standard output receives the same bytes either way.
void setconsoleshownonterminal(bool on);
void consoleshowbeforekey();
// The last of standard output: flushed and closed. Returns 0, or 1 after a message on
// standard error when anything written there was lost (a full disk, a closed stream); the
// report that could not be written is the program's data lost.
int closeconsole(const char* program);

// The bytes of a code-page-437 text as the console is given them: UTF-8 (consoleutf8) or
// unchanged (consolecp437); bytes below 128 are always unchanged. Appends to *out.
void consoletranslate(const char* text, size_t length, consolemode mode, std::string* out);
