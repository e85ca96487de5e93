#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "device/backend.h"
#include "device/device.h"
#include "device/keys/keyboard.h"
#include "tests/capture.h"
#include "tests/headlessscreen.h"

// Signals: a quit request acts as Esc and wakes whoever waits for a key.

namespace {

TEST(signals, QuitRequestActsAsEscAndWakesWaiters) {
    childresult child = runchild([] {
        if (startdevice(headlesssettings(adaptervga, "a b c")) != -1)
            _exit(10);
        if (getch() != 'a')
            _exit(11);
        if (devicequitrequested())
            _exit(12);
        raise(SIGTERM);
        if (!devicequitrequested())
            _exit(13);
        struct pollfd wake = {devicewakefd(), POLLIN, 0};
        if (poll(&wake, 1, 0) != 1)
            _exit(14);
        if (getch() != 27 || getch() != 27)
            _exit(15);
        raise(SIGPIPE);  // ignored: a closed output pipe does not end the program
        raise(SIGINT);
        raise(SIGHUP);
        stopdevice();
    });
    EXPECT_EQ(child.status, 0);
}

TEST(signals, QuitEndsAWaitOnStandardInput) {
    childresult child = runchild([] {
        int ends[2];
        if (pipe(ends) != 0)
            _exit(10);
        dup2(ends[0], 0);  // never written to: the read would wait forever
        if (startdevice(headlesssettings()) != -1)
            _exit(11);
        alarm(1);  // SIGALRM is not a quit signal; use a timer of our own
        signal(SIGALRM, [](int) { raise(SIGINT); });
        if (getch() != 27)
            _exit(12);
        _exit(0);
    });
    EXPECT_EQ(child.status, 0);
}

}  // namespace
