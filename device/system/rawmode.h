#pragma once

// What the device layer needs of the operating system, in words of its own: each header of
// this room is implemented once per system (posix/, win32/), and the build takes the one of
// its target.

// Standard input as a raw terminal, with the one saved copy of its settings as
// they were found. The console is raw only while a key is awaited and keeps its signals
// (Ctrl-C, Ctrl-Z, Ctrl-\); the terminal device is raw while it is open, and Ctrl-Z and
// Ctrl-\ reach it as keys.
enum rawkind { rawconsole, rawgraphics };
// Standard input is a terminal that the program may take: a terminal, and not the terminal
// of a job in the background (`bezierview &`), which setting its modes would stop. A
// background job's terminal counts as none: its keys come from elsewhere.
bool consoleterminal();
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

// What the signal handlers call, each safe in a signal handler: the terminal hooks' leave,
// then the saved settings; given back, stopped, raw again after the program goes on.
void givebackterminalnow();
void stopwithterminalgivenback();
