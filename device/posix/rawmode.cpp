#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "device/posix/posix.h"

// Standard input as a terminal: raw only while a key is awaited, so that the terminal is
// never left raw behind the program's back. Signals still arrive (ISIG stays), as Esc.
static struct termios savedterminal;
static bool terminalsaved = false;
static bool terminalraw = false;

void restoreconsole() {
    if (terminalraw) {
        tcsetattr(0, TCSANOW, &savedterminal);
        terminalraw = false;
    }
}

void rawconsole() {
    if (!terminalsaved) {
        if (tcgetattr(0, &savedterminal) != 0) {
            return;
        }
        terminalsaved = true;
        std::atexit(restoreconsole);
    }
    struct termios raw = savedterminal;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &raw) == 0) {
        terminalraw = true;
    }
}
