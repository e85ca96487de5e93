#include <windows.h>

#include <csignal>
#include <cstdint>

#include "device/system/rawmode.h"
#include "device/system/safefile.h"
#include "device/system/signals.h"

// Windows has no signals to speak of: the console's control events (Ctrl-C, Ctrl-Break, the
// console window closed, logoff, shutdown) stand for the quit signals, and an exception that
// nothing handles stands for the fatal ones. A control event either asks the program to end
// as Esc would (a flag, and an event object that stays set, so that every wait on the wake
// handle ends at once), or ends it at once with the console given back and the files being
// written removed, as Ctrl-C ends a console program. The control handler runs in a thread of
// its own, so the main thread's waits see the event.

static volatile std::sig_atomic_t quitrequested = 0;
static volatile std::sig_atomic_t quitendsprogram = 0;
static HANDLE quitevent = nullptr;

// What Windows gives a console program that Ctrl-C ended (STATUS_CONTROL_C_EXIT).
static const UINT endedbycontrol = 0xC000013A;

static void (*volatile signalflush)() = nullptr;

void setsignalflush(void (*flush)()) {
    signalflush = flush;
}

// What the program holds in memory for its files (the trace's lines) goes out first.
static void flushheld() {
    void (*flush)() = signalflush;
    if (flush != nullptr) {
        flush();
    }
}

static BOOL WINAPI oncontrolevent(DWORD) {
    if (quitendsprogram) {
        givebackterminalnow();
        removetemporaryfiles();
        ExitProcess(endedbycontrol);
    }
    quitrequested = 1;
    SetEvent(quitevent);
    return TRUE;
}

static LONG WINAPI onunhandled(EXCEPTION_POINTERS*) {
    flushheld();
    givebackterminalnow();
    removetemporaryfiles();
    return EXCEPTION_CONTINUE_SEARCH;  // Windows's own report and exit code follow
}

bool devicequitrequested() {
    return quitrequested != 0;
}

// An event's handle: Windows keeps handles to 32 significant bits, so the number holds it.
int devicewakefd() {
    if (quitevent == nullptr) {
        quitevent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    return quitevent == nullptr ? -1 : int(reinterpret_cast<intptr_t>(quitevent));
}

void catchsignals(bool quitends) {
    quitendsprogram = quitends ? 1 : 0;
    catchsignals();
}

void catchsignals() {
    static bool caught = false;
    if (caught) {
        return;
    }
    caught = true;
    devicewakefd();
    SetConsoleCtrlHandler(oncontrolevent, TRUE);
    SetUnhandledExceptionFilter(onunhandled);
}
