#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "device/system/rawmode.h"

// The console's input modes, saved when it goes raw and put back when it is given back. Raw:
// no line editing, no echo, the window's resizes among the input; Ctrl-C stays the console's
// (the control handler of signals.cpp), as the terminal keeps its interrupt key. Windows has
// no stop signal: a program that holds the console keeps it until it ends.

static DWORD savedmode = 0;
static volatile std::sig_atomic_t raw = 0;
static void (*leavehook)() = nullptr;
static void (*enterhook)() = nullptr;

static HANDLE consoleinput() {
    return GetStdHandle(STD_INPUT_HANDLE);
}

static void leaveatexit() {
    leaverawmode();
}

// A console has no jobs in the background: the program's console is the one it may take.
bool consoleterminal() {
    DWORD mode = 0;
    HANDLE input = consoleinput();
    return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
}

bool enterrawmode(rawkind kind) {
    DWORD found = 0;
    if (!raw && !GetConsoleMode(consoleinput(), &found)) {
        return false;
    }
    if (!raw) {
        savedmode = found;
    }
    static bool atexitset = false;
    if (!atexitset) {
        std::atexit(leaveatexit);
        atexitset = true;
    }
    DWORD mode = savedmode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_QUICK_EDIT_MODE |
                                    ENABLE_VIRTUAL_TERMINAL_INPUT);
    mode |= ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS;
    if (kind == rawgraphics) {
        mode |= ENABLE_WINDOW_INPUT;
    }
    raw = 1;  // before the change, so that a control event arriving meanwhile gives it back
    if (!SetConsoleMode(consoleinput(), mode)) {
        raw = 0;
        return false;
    }
    return true;
}

void leaverawmode(bool) {
    if (raw) {
        raw = 0;
        SetConsoleMode(consoleinput(), savedmode);
    }
}

bool terminalisraw() {
    return raw != 0;
}

void setterminalhooks(void (*leave)(), void (*enter)()) {
    leavehook = leave;
    enterhook = enter;
}

void discardtypeahead() {
    DWORD mode = 0;
    if (GetConsoleMode(consoleinput(), &mode)) {
        FlushConsoleInputBuffer(consoleinput());
    }
}

void givebackterminalnow() {
    if (raw) {
        if (leavehook != nullptr) {
            leavehook();
        }
        leaverawmode(true);
    }
}

// No stop on Windows: the console is given back only when the program ends.
void stopwithterminalgivenback() {
    (void)enterhook;  // kept for the hooks' interface: no return from a stop to take it again
}
