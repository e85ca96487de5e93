#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "device/posix/selfpipe.h"
#include "device/system/rawmode.h"
#include "device/system/safefile.h"
#include "device/system/signals.h"

// A quit signal asks the viewer to end as Esc would, so that it still closes graphics and
// prints its closing report: a flag plus a byte in a pipe that nobody drains, so that once
// asked, the wake descriptor stays readable and every wait that polls it ends at once. Where
// the quit signals end the program (bezierplot, which has no report to give), they are
// handled as every other signal that ends a process: the terminal is given back, the files
// being written are removed, and the process ends by the same signal, as its parent expects
// (a shell shows 130 for SIGINT).

static volatile sig_atomic_t quitrequested = 0;
static volatile sig_atomic_t quitsignal = 0;  // the quit signal that came
static volatile sig_atomic_t quitendsprogram = 0;
static selfpipe quitpipe;

// Synchronous faults come back by themselves once the handler returns; these are also the
// signals a crash report (a core dump, a sanitizer) wants to see with their own context.
static const int crashsignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// The others whose default action ends the process (SIGPIPE is ignored: a closed pipe on
// standard output must end neither the program nor its closing report).
static const int endsignals[] = {SIGABRT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                 SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
static const int quitsignals[] = {SIGINT, SIGTERM, SIGHUP};
static struct sigaction previous[NSIG];
static void (*volatile signalflush)() = nullptr;

void setsignalflush(void (*flush)()) {
    signalflush = flush;
}

static void endbysignal(int signalnumber, siginfo_t* info) {
    givebackterminalnow();
    void (*flush)() = signalflush;
    if (flush != nullptr) {
        flush();
    }
    removetemporaryfiles();
    sigaction(signalnumber, &previous[signalnumber], nullptr);
    bool fault = info != nullptr && info->si_code > 0 &&
                 (signalnumber == SIGSEGV || signalnumber == SIGBUS || signalnumber == SIGFPE ||
                  signalnumber == SIGILL || signalnumber == SIGTRAP || signalnumber == SIGSYS);
    if (!fault) {
        raise(signalnumber);  // delivered, to the action it had, once this handler returns
    }
}

// A file grown past the size limit (ulimit -f) is a write that failed, EFBIG, as a full
// disk's: the kernel's SIGXFSZ for it (sent by the process to itself, as the kernel sends it)
// is let go, so that the write returns its error; one sent by another process ends the
// program as any other.
static bool filesizelimit(int signalnumber, const siginfo_t* info) {
    return signalnumber == SIGXFSZ && info != nullptr && info->si_code == SI_USER &&
           info->si_pid == getpid();
}

static void onendsignal(int signalnumber, siginfo_t* info, void*) {
    int saved = errno;
    if (filesizelimit(signalnumber, info)) {
        return;
    }
    endbysignal(signalnumber, info);
    errno = saved;
}

static void onquitsignal(int signalnumber, siginfo_t* info, void*) {
    int saved = errno;
    if (quitendsprogram) {
        endbysignal(signalnumber, info);
    } else {
        quitsignal = signalnumber;
        quitrequested = 1;
        wakeselfpipe(quitpipe);
    }
    errno = saved;
}

static void onquitdeadline(int) {
    endbysignal(quitsignal, nullptr);
}

static void onstopsignal(int) {
    int saved = errno;
    stopwithterminalgivenback();
    errno = saved;
}

// A signal ignored when the program started (nohup, a trap '' in the shell) stays ignored.
static void catchone(int signalnumber, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction action = {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a read blocked on a key returns (EINTR)
    sigemptyset(&action.sa_mask);
    struct sigaction found;
    sigaction(signalnumber, nullptr, &found);
    if (found.sa_handler == SIG_IGN && !(found.sa_flags & SA_SIGINFO)) {
        return;
    }
    previous[signalnumber] = found;
    sigaction(signalnumber, &action, nullptr);
}

void endquitwithin(int milliseconds) {
    static bool armed = false;
    if (!quitrequested || armed) {
        return;
    }
    armed = true;
    struct sigaction action = {};
    action.sa_handler = onquitdeadline;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    struct itimerval timer = {};
    timer.it_value.tv_sec = milliseconds / 1000;
    timer.it_value.tv_usec = (milliseconds % 1000) * 1000 + 1;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

bool devicequitrequested() {
    return quitrequested != 0;
}

// WebAssembly gets no signals, and under node its poll() cannot watch the program's own
// streams (standard input on /dev/null fails in node's code): nothing there wakes a wait, so
// no wait polls for it.
int devicewakefd() {
#ifdef __EMSCRIPTEN__
    return -1;
#else
    if (quitpipe.ends[0] < 0) {
        openselfpipe(&quitpipe);
    }
    return quitpipe.ends[0];
#endif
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
    for (int signalnumber : crashsignals) {
        catchone(signalnumber, onendsignal);
    }
    for (int signalnumber : endsignals) {
        catchone(signalnumber, onendsignal);
    }
    for (int signalnumber = SIGRTMIN; signalnumber <= SIGRTMAX; signalnumber++) {
        catchone(signalnumber, onendsignal);
    }
    for (int signalnumber : quitsignals) {
        catchone(signalnumber, onquitsignal);
    }
    struct sigaction stop = {};
    stop.sa_handler = onstopsignal;
    sigemptyset(&stop.sa_mask);
    struct sigaction found;
    sigaction(SIGTSTP, nullptr, &found);
    if (found.sa_handler != SIG_IGN) {
        sigaction(SIGTSTP, &stop, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
}
