#pragma once

#include <cstddef>
#include <cstdint>

// Standard input and output as the user's terminal: on POSIX a terminal device, on Windows
// a console (NUL, which Windows reports as a character device, is none).
bool inputisterminal();
bool outputisterminal();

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
