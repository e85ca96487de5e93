#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The device options and the life of the device layer around a program's own main.

enum adapterkind { adaptervga, adapterega, adapterega64 };
enum consolemode { consoleutf8, consolecp437 };

struct devicesettings {
    const char* device = "auto";  // a backend's name, or auto
    adapterkind adapter = adaptervga;
    consolemode console = consoleutf8;
    const char* keys = nullptr;          // key script, or null
    const char* tracepath = nullptr;     // trace file, or null
    const char* framesdir = nullptr;     // folder for frame PNGs, or null
    const char* program = "bezierview";  // name for messages, set by parsedeviceoptions
    // SIGINT, SIGTERM and SIGHUP end the program at once (by that signal, the files being
    // written removed) instead of ending its key input as Esc does.
    bool quitends = false;
};

// Parses the device options (--device, --adapter, --keys, --trace, --frames, --console,
// --help, --version). Returns -1 when the program is to go on; otherwise the status to exit
// with at once: 0 after --help or --version, 2 after a bad option (the message printed).
int parsedeviceoptions(int argc, char** argv, const char* program, devicesettings* settings);

// Applies the settings: checks and loads the key script, opens the trace file and the frames
// folder. Returns -1 to go on, or 2 with a message on standard error when any is bad.
int startdevice(const devicesettings& settings);

// Flushes and closes what startdevice opened and gives back the terminal. Returns 0, or 1
// when the trace could not be written whole (said on standard error; no partial trace is
// left).
int stopdevice();

// The device layer back to its state at program load: stopped, default settings, no key
// script, trace, frames folder or test backend. For tests and fuzzers that run many starts
// in one process.
void resetdevice();

// Key scripts: words separated by blanks, each a key name (F1, Shift-F1, Ctrl-F1, Alt-F1
// ... F10, Up, Down, Left, Right, PgUp, PgDn, Home, End, Ins, Del, Esc, Enter, Tab,
// Backspace, Space; any case) or one printable character. Appends the codes getch would
// give (0 then the second code for a key of two codes). Returns 1, or 0 with the first bad
// word in *badword.
int16_t parsekeyscript(const char* script, std::vector<uint8_t>* codes, std::string* badword);

// The key-script word for a key (its first code, and the second when the first is 0), which
// parsekeyscript reads back as the same codes; empty for a key no word names.
std::string keyscriptword(int16_t first, int16_t second);

// Sends the trace lines to an already open file (null stops tracing). For tests.
void devicetrace(FILE* file);
// The trace lines gathered in memory to the file, for a test that reads it while tracing
// goes on (stopping the device, a new file or the program's exit write them out too).
void flushtrace();

// Adapter sizes.
int16_t adapterwidth(adapterkind adapter);
int16_t adapterheight(adapterkind adapter);

// The settings startdevice() applied (the defaults before it is called).
const devicesettings& currentdevicesettings();
