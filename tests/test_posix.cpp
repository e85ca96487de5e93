#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "device/contract/backend.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/png/png.h"
#include "device/system/safefile.h"
#include "device/system/signals.h"
#include "tests/capture.h"
#include "tests/headlessscreen.h"
#include "tests/pty.h"
#include "tests/testfiles.h"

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

// Safe writing: no write ever goes through a name someone else could have planted, a file
// replaced keeps its links and its permissions, and nothing but the target is left.

// A folder of its own for each test, removed with everything in it when the test ends.
struct freshfolder {
    std::string path;
    freshfolder() {
        char pattern[] = "/tmp/test_posix_XXXXXX";
        path = mkdtemp(pattern);
    }
    ~freshfolder() {
        std::string command = "rm -rf " + path;
        EXPECT_EQ(system(command.c_str()), 0);
    }
    operator const std::string&() const { return path; }
};

std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    std::string command = "ls -A " + folder + " > " + folder + ".list";
    EXPECT_EQ(system(command.c_str()), 0);
    std::istringstream list(readfile(folder + ".list"));
    for (std::string name; std::getline(list, name);) {
        names.insert(name);
    }
    unlink((folder + ".list").c_str());
    return names;
}

bool writetiny(const std::string& path) {
    uint8_t pixels[4] = {1, 2, 3, 4};
    std::string error;
    return writescreenpng(path.c_str(), pixels, 2, 2, &error) == 1;
}

TEST(safefile, NoWriteFollowsASymlinkPlantedAtATemporaryName) {
    freshfolder scratch;
    const std::string& folder = scratch;
    writefile(folder + "/victim", "precious");
    // The names a frame and a screenshot were once written under before their rename.
    for (const char* name : {"frame-0001.png", "bezierview-0001.png"}) {
        std::string planted = folder + "/" + name + ".part" + std::to_string(getpid());
        ASSERT_EQ(symlink((folder + "/victim").c_str(), planted.c_str()), 0);
        ASSERT_TRUE(writetiny(folder + "/" + name));
        unlink(planted.c_str());
        struct stat status;
        ASSERT_EQ(lstat((folder + "/" + name).c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
    }
    EXPECT_EQ(readfile(folder + "/victim"), "precious");
    EXPECT_EQ(entries(folder),
              std::set<std::string>({"victim", "frame-0001.png", "bezierview-0001.png"}));
}

TEST(safefile, ReplacingWritesThroughSymlinksAndKeepsThePermissions) {
    freshfolder scratch;
    const std::string& folder = scratch;
    ASSERT_EQ(mkdir((folder + "/real").c_str(), 0755), 0);
    writefile(folder + "/real/old.png", "old");
    ASSERT_EQ(chmod((folder + "/real/old.png").c_str(), 0600), 0);
    ASSERT_EQ(symlink("real/old.png", (folder + "/link.png").c_str()), 0);
    ASSERT_EQ(symlink("link.png", (folder + "/linkoflink.png").c_str()), 0);
    ASSERT_EQ(symlink("real/new.png", (folder + "/dangling.png").c_str()), 0);
    std::string longname(249, 'n');
    for (const char* name : {"link.png", "linkoflink.png", "dangling.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writetiny(folder + "/" + name));
        struct stat status;
        ASSERT_EQ(lstat((folder + "/" + name).c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced by a file";
    }
    EXPECT_EQ(readfile(folder + "/real/old.png").substr(1, 3), "PNG");
    EXPECT_EQ(readfile(folder + "/real/new.png").substr(1, 3), "PNG");
    struct stat status;
    ASSERT_EQ(stat((folder + "/real/old.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(writetiny(folder + "/" + longname)) << "a name of 249 characters";
    EXPECT_EQ(entries(folder), std::set<std::string>({"real", "link.png", "linkoflink.png",
                                                      "dangling.png", longname}));
    EXPECT_EQ(entries(folder + "/real"), std::set<std::string>({"old.png", "new.png"}));
}

TEST(safefile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    freshfolder scratch;
    const std::string& folder = scratch;
    writefile(folder + "/kept", "kept");
    safefile out;
    ASSERT_TRUE(opensafefile((folder + "/kept").c_str(), &out));
    if (out.unnamed) {
        EXPECT_EQ(entries(folder), std::set<std::string>({"kept"}));
    } else {
        EXPECT_EQ(out.temporary.size(), folder.size() + std::strlen("/.part-XXXXXX"));
    }
    std::fputs("half", out.file);
    EXPECT_FALSE(closesafefile(&out, false));
    EXPECT_EQ(readfile(folder + "/kept"), "kept");
    EXPECT_EQ(entries(folder), std::set<std::string>({"kept"}));
}

// Where the folder's file system makes files without a name, a file being written has none:
// a program killed then leaves nothing. Complete, it takes its target's name and replaces the
// older file there.
TEST(safefile, AFileBeingWrittenHasNoNameWhereTheFileSystemAllows) {
    freshfolder scratch;
    const std::string& folder = scratch;
    int probe = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "the file system of " << folder << " makes no unnamed files";
    }
    close(probe);
    writefile(folder + "/old", "old");
    safefile fresh, replacing;
    ASSERT_TRUE(opensafefile((folder + "/new").c_str(), &fresh));
    ASSERT_TRUE(opensafefile((folder + "/old").c_str(), &replacing));
    EXPECT_TRUE(fresh.unnamed && replacing.unnamed);
    std::fputs("fresh", fresh.file);
    std::fputs("replacing", replacing.file);
    EXPECT_EQ(entries(folder), std::set<std::string>({"old"}));
    EXPECT_TRUE(closesafefile(&fresh, true));
    EXPECT_TRUE(closesafefile(&replacing, true));
    EXPECT_EQ(entries(folder), std::set<std::string>({"old", "new"}));
    EXPECT_EQ(readfile(folder + "/new"), "fresh");
    EXPECT_EQ(readfile(folder + "/old"), "replacing");
}

// A dangling symlink's target is made through the link, so that the system's own rules for
// following it apply; a write that fails then leaves nothing there, and the link as it was.
TEST(safefile, AFailedWriteThroughADanglingSymlinkLeavesNothingAtItsTarget) {
    freshfolder scratch;
    const std::string& folder = scratch;
    ASSERT_EQ(mkdir((folder + "/real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real/new.png", (folder + "/dangling.png").c_str()), 0);
    safefile out;
    ASSERT_TRUE(opensafefile((folder + "/dangling.png").c_str(), &out));
    EXPECT_EQ(out.target, folder + "/real/new.png");
    std::fputs("half", out.file);
    EXPECT_FALSE(closesafefile(&out, false));
    EXPECT_EQ(entries(folder + "/real"), std::set<std::string>());
    EXPECT_EQ(entries(folder), std::set<std::string>({"real", "dangling.png"}));
    struct stat status;
    ASSERT_EQ(lstat((folder + "/dangling.png").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// A pseudo-terminal for the raw-mode tests; the test keeps its own end of the slave, so that
// the terminal's settings can be looked at after the program is gone.
struct pseudoterminal {
    int master = -1, slave = -1;
    std::string seen;
    void readoutput() {
        char bytes[4096];
        ssize_t got = read(master, bytes, sizeof bytes);
        if (got > 0) {
            seen.append(bytes, static_cast<size_t>(got));
        }
    }
    bool waitfor(const std::string& text, size_t from = 0, int milliseconds = 30000) {
        for (int waited = 0; seen.find(text, from) == std::string::npos; waited += 10) {
            if (waited > milliseconds) {
                return false;
            }
            pollfd in = {master, POLLIN, 0};
            if (poll(&in, 1, 10) == 1) {
                readoutput();
            }
        }
        return true;
    }
    // The next line a child says on fd, while what it writes on the terminal is read.
    std::string hear(int fd) {
        std::string line;
        for (;;) {
            pollfd ends[2] = {{fd, POLLIN, 0}, {master, POLLIN, 0}};
            if (poll(ends, 2, 10000) <= 0) {
                return line + " (nothing more said)";
            }
            if (ends[1].revents & POLLIN) {
                readoutput();
            }
            char c = 0;
            if (ends[0].revents & (POLLIN | POLLHUP)) {
                if (read(fd, &c, 1) != 1) {
                    return line;
                }
                if (c == '\n') {
                    return line;
                }
                line.push_back(c);
            }
        }
    }
    void send(const std::string& bytes) const {
        EXPECT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

pseudoterminal openterminal() {
    pseudoterminal terminal;
    EXPECT_TRUE(openptyofsize({24, 80, 0, 0}, &terminal.master, &terminal.slave));
    return terminal;
}

// Runs body in a child process on the terminal (pty.h); the lines it says come back through
// *heard.
pid_t runonterminal(const pseudoterminal& terminal, int* heard,
                    const std::function<void(int)>& body) {
    return forkonpty(terminal.master, terminal.slave, ptylaunch(), heard, body);
}

bool israw(int descriptor) {
    struct termios settings;
    return tcgetattr(descriptor, &settings) == 0 && !(settings.c_lflag & (ICANON | ECHO));
}

bool waitraw(int descriptor, bool raw) {
    for (int waited = 0; waited < 5000; waited += 5) {
        if (israw(descriptor) == raw) {
            return true;
        }
        usleep(5000);
    }
    return false;
}

void say(int fd, const std::string& line) {
    std::string text = line + "\n";
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The program, as a job of the shell: its own process group, in the foreground; waiting for
// a key at the console (headless) or with the terminal device open.
[[noreturn]] void runjob(const char* device) {
    while (tcgetpgrp(0) != getpgrp()) {
        usleep(1000);
    }
    devicesettings settings = headlesssettings();
    settings.device = device;
    if (startdevice(settings) != -1) {
        _exit(10);
    }
    if (std::strcmp(device, "terminal") == 0) {
        int16_t driver = 0, mode = 0;
        registerbgidriver(&egavgadriver);
        initgraph(&driver, &mode, "");
    }
    int16_t key = getch();
    _exit(key == 'x' ? 0 : 11);
}

// The shell's side of a stop and fg, told to the test line by line.
void runshell(int tell, const char* device) {
    signal(SIGTTOU, SIG_IGN);
    pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        runjob(device);
    }
    setpgid(job, job);
    tcsetpgrp(0, job);
    say(tell, waitraw(0, true) ? "raw" : "never raw");
    say(tell, std::to_string(job));
    int status = 0;
    waitpid(job, &status, WUNTRACED);
    say(tell, !WIFSTOPPED(status) ? "not stopped" : israw(0) ? "left raw" : "given back");
    tcsetpgrp(0, job);
    kill(-job, SIGCONT);
    say(tell, waitraw(0, true) ? "raw again" : "not raw again");
    waitpid(job, &status, 0);
    say(tell, "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    _exit(0);
}

// Ctrl-Z at the console, or a stop from outside (kill -TSTP) with the terminal device open
// (where Ctrl-Z is a key): the terminal is given back while the program sleeps, and taken
// again after fg.
TEST(rawmode, AStopGivesTheTerminalBackAndFgTakesItAgain) {
    for (const char* device : {"headless", "terminal"}) {
        SCOPED_TRACE(device);
        bool graphics = std::strcmp(device, "terminal") == 0;
        pseudoterminal terminal = openterminal();
        int heard = -1;
        pid_t shell =
            runonterminal(terminal, &heard, [device](int tell) { runshell(tell, device); });
        EXPECT_EQ(terminal.hear(heard), "raw");
        pid_t job = std::atoi(terminal.hear(heard).c_str());
        if (graphics) {
            ASSERT_TRUE(terminal.waitfor("\x1b[?2026l")) << "the first frame";
            kill(job, SIGTSTP);
        } else {
            terminal.send("\x1a");  // Ctrl-Z
        }
        EXPECT_EQ(terminal.hear(heard), "given back");
        if (graphics) {
            EXPECT_TRUE(terminal.waitfor("\x1b[?1049l")) << "alternate screen left";
        }
        EXPECT_EQ(terminal.hear(heard), "raw again");
        if (graphics) {
            size_t left = terminal.seen.find("\x1b[?1049l");
            EXPECT_TRUE(terminal.waitfor("\x1b[?1049h", left)) << "alternate screen again";
        }
        terminal.send("x");  // one key, no Enter: raw mode is back
        EXPECT_EQ(terminal.hear(heard), "exit 0");
        waitpid(shell, nullptr, 0);
        close(heard);
        close(terminal.master);
        close(terminal.slave);
    }
}

// A signal whose default action ends the process gives the terminal back first, then still
// ends the process by that signal.
TEST(rawmode, FatalSignalsGiveTheTerminalBackAndStillEndTheProgram) {
    for (int signalnumber : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF}) {
        SCOPED_TRACE(strsignal(signalnumber));
        pseudoterminal terminal = openterminal();
        int heard = -1;
        pid_t child = runonterminal(terminal, &heard, [](int) {
            devicesettings settings = headlesssettings();
            settings.device = "terminal";
            if (startdevice(settings) != -1) {
                _exit(10);
            }
            int16_t driver = 0, mode = 0;
            registerbgidriver(&egavgadriver);
            initgraph(&driver, &mode, "");
            getch();
            _exit(11);
        });
        close(heard);
        ASSERT_TRUE(terminal.waitfor("\x1b[?1049h"));
        ASSERT_TRUE(terminal.waitfor("\x1b[?2026l")) << "the first frame";
        EXPECT_TRUE(israw(terminal.slave));
        kill(child, signalnumber);
        EXPECT_TRUE(terminal.waitfor("\x1b[?1049l")) << "alternate screen left";
        EXPECT_NE(terminal.seen.rfind("\x1b[?25h"), std::string::npos) << "cursor shown";
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalnumber);
        EXPECT_FALSE(israw(terminal.slave)) << "the settings as they were found";
        close(terminal.master);
        close(terminal.slave);
    }
}

// Keys typed on the terminal while the program ran, and never read, are thrown away when it
// ends, unless its keys came from a key script (the shell's type-ahead is none of its own).
TEST(rawmode, TypeAheadIsDiscardedWhenTheUsersProgramEnds) {
    const struct {
        const char* keys;
        int pending;
    } cases[] = {{nullptr, 0}, {"a", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys == nullptr ? "keys from the terminal" : "a key script");
        pseudoterminal terminal = openterminal();
        int heard = -1;
        pid_t child = runonterminal(terminal, &heard, [&c](int tell) {
            if (startdevice(headlesssettings(adaptervga, c.keys)) != -1) {
                _exit(10);
            }
            say(tell, "key " + std::to_string(getch()));
            pollfd in = {0, POLLIN, 0};
            poll(&in, 1, 5000);  // the typed line, complete
            stopdevice();
            int pending = -1;
            ioctl(0, FIONREAD, &pending);
            say(tell, "pending " + std::to_string(pending));
        });
        terminal.send("x");
        EXPECT_EQ(terminal.hear(heard), c.keys == nullptr ? "key 120" : "key 97");
        terminal.send("typed\n");
        EXPECT_EQ(terminal.hear(heard), "pending " + std::to_string(c.pending));
        waitpid(child, nullptr, 0);
        close(heard);
        close(terminal.master);
        close(terminal.slave);
    }
}

// A hang-up while the help screen waits for its key (the terminal closed under the viewer)
// ends the run as Esc would: no graphics can open on a terminal that is gone, yet the run is
// no failed start but a closing report lost with the terminal (status 1).
TEST(signals, AHangUpAtTheHelpScreenEndsAsEscWould) {
    pseudoterminal terminal = openterminal();
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    pid_t child = fork();
    if (child == 0) {
        takepty(terminal.master, terminal.slave, ptylaunch());
        dup2(errors[1], 2);
        close(errors[0]);
        close(errors[1]);
        execl(BEZIER_BINARY_DIR "/bezierview", "bezierview", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors[1]);
    close(terminal.slave);  // the master's closing then hangs the terminal up
    EXPECT_TRUE(terminal.waitfor("Pressione qualquer tecla para continuar", 0, 30000));
    close(terminal.master);
    std::string said;
    char bytes[512];
    for (ssize_t got; (got = read(errors[0], bytes, sizeof bytes)) > 0;) {
        said.append(bytes, static_cast<size_t>(got));
    }
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_EQ(said, "bezierview: cannot write to standard output: Input/output error\n");
}

}  // namespace
