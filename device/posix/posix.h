#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

// What the device layer needs of a POSIX system beyond the standard library.

// A self-pipe (selfpipe.cpp): a signal handler writes a byte into it, so that a poll()
// waiting for a key or an event also wakes up for the signal.
struct selfpipe {
    int ends[2] = {-1, -1};
};
bool openselfpipe(selfpipe* pipe);  // both ends non-blocking and closed on exec
void closeselfpipe(selfpipe* pipe);
void wakeselfpipe(const selfpipe& pipe);  // safe in a signal handler
void drainselfpipe(const selfpipe& pipe);

// Standard input as a raw terminal (rawmode.cpp), with the one saved copy of its settings as
// they were found. The console is raw only while a key is awaited and keeps its signals
// (Ctrl-C, Ctrl-Z, Ctrl-\); the terminal device is raw while it is open, and Ctrl-Z and
// Ctrl-\ reach it as keys.
enum rawkind { rawconsole, rawgraphics };
// False (the terminal left alone) when standard input is no terminal.
bool enterrawmode(rawkind kind);
// Back to the saved settings; at once, or once the output has drained. Safe in a signal
// handler.
void leaverawmode(bool atonce = false);
bool terminalisraw();
// What a backend that has taken over the whole terminal adds when it is given back for a
// stop or a fatal signal (leave: the sequences that restore the screen; safe in a signal
// handler) and taken again after the stop (enter). Null: nothing to add.
void setterminalhooks(void (*leave)(), void (*enter)());
// Keys typed ahead on the starting terminal, read by nobody, are thrown away, so that they
// do not land at the shell's prompt once the program ends.
void discardtypeahead();

// Signals (signals.cpp). The quit signals (SIGINT, SIGTERM, SIGHUP) either ask the program
// to end as Esc would, or end it at once; every other signal whose default action ends the
// process gives the terminal back and removes the files being written, then ends the
// process with that signal all the same. A stop (SIGTSTP) gives the terminal back while the
// program sleeps and takes it again when it goes on.
void catchsignals(bool quitends);
// What a fatal signal's handler writes out before the process ends (the trace lines held in
// memory); the function must be safe in a signal handler. Null: nothing.
void setsignalflush(void (*flush)());

// A file written safely (safefile.cpp): under a short temporary name (created exclusively,
// never through a symlink) in the folder of its target, and renamed over the target once
// complete, so that a failed write leaves neither a half file nor a temporary one. The
// target of a symlink is the file it names (written through, as editors do); a file
// replaced keeps its permissions. A device or a pipe (/dev/stdout, /dev/full), and "-" for
// standard output, are written where they stand.
struct safefile {
    FILE* file = nullptr;
    std::string target;     // the file that gets the data in the end
    std::string temporary;  // empty when written in place
    int slot = -1;          // where a fatal signal finds the temporary name to remove
};
// Whether the path names a device, a pipe or a socket (following symlinks): a place that is
// written where it stands.
bool deviceorpipe(const char* path);
// Opens the file to write; false (errno set) when it cannot be opened.
bool opensafefile(const char* path, safefile* out);
// Closes the file and, when keep is set and every write went well, puts it in place. False
// (errno set) when closing or renaming failed or keep is false; the temporary file is gone
// either way.
bool closesafefile(safefile* f, bool keep);

// A standard stream that the caller closed (">&-") would hand its number to the next file
// opened. Each closed one is opened on /dev/null instead, standard output read-only so that
// every write to it fails as a write to a closed stream does.
void keepstandardstreams();
bool standardoutputclosed();

// What the signal handlers of signals.cpp call; each is safe in a signal handler.
void givebackterminalnow();        // the terminal hooks' leave, then the saved settings
void stopwithterminalgivenback();  // given back, stopped, raw again after SIGCONT
void removetemporaryfiles();       // every safe file's temporary not yet renamed
