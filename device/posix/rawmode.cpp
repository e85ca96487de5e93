#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "device/system/rawmode.h"

// The one saved copy of the terminal's settings, taken each time the terminal goes raw from
// the state it was found in. What the handlers read is plain data set before the terminal is
// made raw.

static struct termios savedterminal;
static volatile sig_atomic_t raw = 0;
static rawkind currentkind = rawconsole;
static void (*leavehook)() = nullptr;
static void (*enterhook)() = nullptr;

static struct termios rawsettings(rawkind kind) {
    struct termios settings = savedterminal;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (kind == rawgraphics) {
        // Ctrl-C still interrupts (and acts as Esc); Ctrl-Z and Ctrl-\ become plain keys,
        // so the program is neither stopped nor dumped with the terminal taken over.
        settings.c_iflag &= ~static_cast<tcflag_t>(BRKINT);
        settings.c_cc[VQUIT] = _POSIX_VDISABLE;
        settings.c_cc[VSUSP] = _POSIX_VDISABLE;
    }
    return settings;
}

// A terminal whose foreground group cannot be read is not the controlling one, and setting
// its modes stops nobody.
bool consoleterminal() {
    if (!isatty(0)) {
        return false;
    }
    pid_t foreground = tcgetpgrp(0);
    return foreground < 0 || foreground == getpgrp();
}

static void leaveatexit() {
    leaverawmode();
}

// WebAssembly under node calls every standard stream a terminal whose settings take any
// change and change nothing: none of them is one to make raw.
bool enterrawmode(rawkind kind) {
#ifdef __EMSCRIPTEN__
    (void)kind;
    return false;
#endif
    if (!raw && tcgetattr(0, &savedterminal) != 0) {
        return false;
    }
    static bool atexitset = false;
    if (!atexitset) {
        std::atexit(leaveatexit);
        atexitset = true;
    }
    currentkind = kind;
    struct termios settings = rawsettings(kind);
    raw = 1;  // before the change, so that a signal arriving meanwhile gives it back
    if (tcsetattr(0, TCSANOW, &settings) != 0) {
        raw = 0;
        return false;
    }
    return true;
}

void leaverawmode(bool atonce) {
    if (raw) {
        raw = 0;
        tcsetattr(0, atonce ? TCSANOW : TCSADRAIN, &savedterminal);
    }
}

bool terminalisraw() {
    return raw != 0;
}

void setterminalhooks(void (*leave)(), void (*enter)()) {
    leavehook = leave;
    enterhook = enter;
}

// Only from the foreground: a program in the background would be stopped by the attempt.
void discardtypeahead() {
    if (isatty(0) && tcgetpgrp(0) == getpgrp()) {
        tcflush(0, TCIFLUSH);
    }
}

// For the fatal-signal handler: the screen restored, then the settings.
void givebackterminalnow() {
    if (raw) {
        if (leavehook != nullptr) {
            leavehook();
        }
        leaverawmode(true);
    }
}

// For the stop handler: the terminal as it was found while the program sleeps (the shell
// gets it back in that state), raw again when it goes on.
void stopwithterminalgivenback() {
    bool wasraw = raw != 0;
    givebackterminalnow();
    struct sigaction stop = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction mine;
    sigaction(SIGTSTP, &stop, &mine);
    raise(SIGTSTP);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);  // stopped here until SIGCONT
    sigprocmask(SIG_BLOCK, &unblock, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    if (wasraw) {
        struct termios settings = rawsettings(currentkind);
        raw = 1;
        tcsetattr(0, TCSANOW, &settings);
        if (enterhook != nullptr) {
            enterhook();
        }
    }
}
