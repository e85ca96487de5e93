// Which backend shows the graphics: --device, whether a display is there, and whether
// standard input and output are terminals decide it, in one place. Each case opens the
// graphics in a child process set up as a user's would be, with the window linked in and a
// private X server as the display.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "device/device.h"
#include "device/graphics.h"
#include "tests/pty.h"
#include "tests/xserver.h"

namespace {

struct choicecase {
    const char* device;
    bool display;         // DISPLAY names a live X server (else neither display is set)
    bool inputterminal;   // standard input is a terminal (else /dev/null)
    bool outputterminal;  // standard output is a terminal (else a file)
    const char* term;
    const char* chosen;   // the backend that opens, or "none"
    const char* reasons;  // what the line on standard error says after "graphics: ", or ""
};

const char* const nodisplay = "no window (no display: DISPLAY and WAYLAND_DISPLAY are unset)";

const choicecase cases[] = {
    {"auto", true, true, true, "xterm", "window", ""},
    {"auto", true, false, false, "xterm", "window", ""},
    {"auto", false, true, true, "xterm", "terminal", ""},
    {"auto", false, false, true, "xterm", "none", "no terminal (standard input is not a terminal)"},
    // Output redirected while input is a terminal: the picture goes to that terminal.
    {"auto", false, true, false, "xterm", "terminal", ""},
    {"auto", false, true, true, "dumb", "none", "no terminal (TERM is unset or dumb)"},
    {"window", false, true, true, "xterm", "none", ""},
    {"window", true, false, false, "xterm", "window", ""},
    {"terminal", true, true, true, "xterm", "terminal", ""},
    {"terminal", false, true, false, "xterm", "terminal", ""},
    {"terminal", true, false, false, "xterm", "none",
     "no terminal (standard input is not a terminal)"},
    {"headless", false, false, false, "xterm", "headless", ""},
    {"headless", true, true, true, "xterm", "headless", ""},
};

// The reason line a case expects on standard error: none when a backend opens.
std::string expectedline(const choicecase& c) {
    if (std::string(c.chosen) != "none") {
        return "";
    }
    std::string reasons = std::string(c.device) == "terminal" ? c.reasons
                          : std::string(c.device) == "window"
                              ? nodisplay
                              : std::string(nodisplay) + "; " + c.reasons;
    return "bezierview: nowhere to show the graphics: " + reasons +
           ". Use --device headless with --keys, or run it in a terminal\n";
}

std::string readall(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, size_t(got));
    }
    return text;
}

// In the child: the streams and environment of the case, then the graphics opened as the
// viewer opens them; the chosen backend's name goes to the result pipe.
[[noreturn]] void openascase(const choicecase& c, const std::string& display, int terminal,
                             int result, int errors) {
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    if (c.display) {
        setenv("DISPLAY", display.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    setenv("TERM", c.term, 1);
    int null = open("/dev/null", O_RDWR);
    char outputname[] = "/tmp/choiceoutXXXXXX";
    int file = mkstemp(outputname);
    unlink(outputname);
    dup2(c.inputterminal ? terminal : null, 0);
    dup2(c.outputterminal ? terminal : file, 1);
    dup2(errors, 2);
    devicesettings settings;
    settings.device = c.device;
    settings.keys = "Esc";
    int16_t driver = 0, mode = 0;
    if (startdevice(settings) == -1) {
        initgraph(&driver, &mode, "");
    }
    const backend* shown = currentbackend();
    std::string name = shown != nullptr ? shown->name : "none";
    ssize_t written = write(result, name.data(), name.size());
    closegraph();
    stopdevice();
    _exit(written == ssize_t(name.size()) ? 0 : 1);
}

class backendchoice : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { server = startxserver(); }
    static void TearDownTestSuite() { stopprogram(&server.pid); }
    static xserver server;
};
xserver backendchoice::server;

TEST_F(backendchoice, TheDeviceTheDisplayAndTheTerminalsChooseTheBackend) {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    for (const choicecase& c : cases) {
        SCOPED_TRACE(std::string("--device ") + c.device + (c.display ? ", display" : "") +
                     (c.inputterminal ? ", input a terminal" : "") +
                     (c.outputterminal ? ", output a terminal" : "") + ", TERM=" + c.term);
        int controller = -1, terminal = -1;
        ASSERT_TRUE(openptyofsize({24, 80, 0, 0}, &controller, &terminal));
        int result[2], errors[2];
        ASSERT_EQ(pipe(result), 0);
        ASSERT_EQ(pipe(errors), 0);
        pid_t child = fork();
        if (child == 0) {
            close(result[0]);
            close(errors[0]);
            close(controller);
            openascase(c, server.display, terminal, result[1], errors[1]);
        }
        close(result[1]);
        close(errors[1]);
        close(terminal);
        // The terminal's start-up query goes unanswered: the child waits its short time.
        std::string chosen = readall(result[0]);
        std::string line = readall(errors[0]);
        int status = 0;
        waitpid(child, &status, 0);
        close(result[0]);
        close(errors[0]);
        close(controller);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(line, expectedline(c));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

}  // namespace
