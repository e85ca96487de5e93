#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "device/backend.h"
#include "device/internal.h"

// A signal asks the program to end as Esc would, so that it still closes graphics and prints
// its closing report. The request is a flag plus a byte in a pipe that nobody drains: once
// asked, the wake descriptor stays readable, and every wait that polls it ends at once.

static volatile sig_atomic_t quitrequested = 0;
static int wakepipe[2] = {-1, -1};

static void makewakepipe() {
    if (wakepipe[0] >= 0) {
        return;
    }
    if (pipe(wakepipe) != 0) {
        wakepipe[0] = wakepipe[1] = -1;
        return;
    }
    for (int end : wakepipe) {
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }
}

static void onquitsignal(int) {
    int saved = errno;
    quitrequested = 1;
    if (wakepipe[1] >= 0) {
        char byte = 'q';
        ssize_t ignored = write(wakepipe[1], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

bool devicequitrequested() {
    return quitrequested != 0;
}

int devicewakefd() {
    makewakepipe();
    return wakepipe[0];
}

// No SA_RESTART: a read blocked on a key returns with EINTR and looks at the request.
void installsignalhandlers() {
    makewakepipe();
    struct sigaction action = {};
    action.sa_handler = onquitsignal;
    sigemptyset(&action.sa_mask);
    for (int signalnumber : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signalnumber, &action, nullptr);
    }
    // A closed pipe on standard output must end neither the program nor its closing report.
    signal(SIGPIPE, SIG_IGN);
}
