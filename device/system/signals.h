#pragma once

// The quit signals (SIGINT, SIGTERM, SIGHUP) either ask the program
// to end as Esc would, or end it at once; every other signal whose default action ends the
// process gives the terminal back and removes the files being written, then ends the
// process with that signal all the same. A stop (SIGTSTP) gives the terminal back while the
// program sleeps and takes it again when it goes on.
void catchsignals(bool quitends);
// The same, keeping the quit signals' action as last set (to end as Esc would, at first).
void catchsignals();
// What a fatal signal's handler (or, on Windows, the handler of a fatal exception) writes out
// before the process ends (the trace lines held in memory); the function must be safe in a
// signal handler. Null: nothing.
void setsignalflush(void (*flush)());
// A quit signal came: the program is to end as Esc would. From then on the wake descriptor
// stays readable, so that every wait that polls it (a backend's wait for a key) ends at once.
bool devicequitrequested();
int devicewakefd();
// A quit came and the terminal stopped taking output: what still waits on it (the closing
// report to that terminal) has this long at most, then the process ends by the quit signal,
// as a signal that ends it would (the terminal given back as far as it can be, the files
// being written removed). Nothing when no quit came.
void endquitwithin(int milliseconds);
