#pragma once

#include <cstddef>
#include <cstdint>

// Standard input and output as the user's terminal: on POSIX a terminal device, on Windows
// a console (NUL, which Windows reports as a character device, is none).
bool inputisterminal();
bool outputisterminal();
// Standard output is a file, or a device that is no terminal (/dev/null): nothing written
// there is shown as it comes. Not a pipe, whose other end may show it (tee, less).
bool outputisfile();

// Writes text to standard input's terminal as standard output would show it, for a program
// whose standard output goes elsewhere (a file); false where nothing could be
// written (Windows: not supported, the console's text stays on standard output only).
bool writeinputterminal(const char* bytes, size_t count);

// A byte of standard input that is no terminal (a pipe, a file): 0 to 255; -1 at its end, on
// a read error, or once a quit was requested (the wait for it ends then).
int readinputbyte();

// What a wait for the terminal's bytes ended with.
enum terminalwait {
    terminalready,        // bytes are there to read
    terminaltimeout,      // the time given ran out first
    terminalquit,         // a quit was requested
    terminalwoken,        // the wake descriptor became readable
    terminalinterrupted,  // a signal came: ask again
    terminalfailed,       // the terminal cannot be waited on
};
// Waits up to timeoutms (-1: as long as it takes) for the bytes of the terminal fd (raw),
// for a quit request and for wakefd to become readable (-1: none). A console whose input
// carries its resizes (Windows) counts a resize as a wake when a wake descriptor is given.
terminalwait waitforterminal(int fd, int timeoutms, int wakefd);
// Reads at most count of the bytes the terminal has: how many (> 0); 0 at the end of its
// input; -1 when nothing came after all (interrupted, or only events that are no keys), to
// be asked again; -2 when reading failed. A Windows console's keys arrive as the sequences
// an xterm sends for them.
long readterminal(int fd, uint8_t* bytes, size_t count);
// The console shows the program's texts as written: a Windows console, which has a code page
// of its own, is set to UTF-8 or to code page 437 for the original bytes (utf8 false) when
// the device starts, and given its own code page back when the program ends.
// A POSIX terminal takes the bytes as they come: nothing is set.
void showconsoletext(bool utf8);
