#pragma once

// The tests' one way of starting a child on a pseudo-terminal: its own session with the
// terminal as its controlling terminal and its standard streams, in an environment cleared of
// every variable that would change what the terminal device or the viewer does (TERM is then
// xterm-256color), and a pipe for what the child has to say. For the tests and the
// benchmarks alike: a launch that fails gives the child's pid as -1.

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct ptylaunch {
    struct winsize size = {24, 80, 0, 0};  // rows, columns, and the pixels, 0 when unknown
    std::string output;                    // standard output into this file; empty: the terminal
    std::string errors;                    // standard error into this file; empty: the test's
    std::vector<std::string> environment;  // NAME=value words, set after the clearing
};

// A child on a pseudo-terminal. The test keeps its end of the slave too, to read the
// terminal's settings after the child is gone (a test that wants the child's end of the
// terminal to be the last closes it).
struct ptychild {
    int master = -1, slave = -1;
    pid_t pid = -1;
    int results = -1;  // what the child says, the pipe's read end
};

inline const char* const ptyclearedvariables[] = {
    "TMUX",
    "STY",
    "COLORTERM",
    "XTERM_VERSION",
    "SSH_CONNECTION",
    "SSH_TTY",
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "BEZIERVIEW_CELLS",
    "BEZIERVIEW_IMAGE",
    "BEZIERVIEW_LANG",
};

// The child's side: the terminal taken as described above; the master and the slave's own
// descriptor closed.
inline void takepty(int master, int slave, const ptylaunch& launch) {
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    if (launch.output.empty()) {
        dup2(slave, 1);
    } else {
        std::FILE* file = std::fopen(launch.output.c_str(), "w");
        dup2(fileno(file), 1);
    }
    if (!launch.errors.empty()) {
        std::FILE* file = std::fopen(launch.errors.c_str(), "w");
        dup2(fileno(file), 2);
    }
    if (slave > 2) {
        close(slave);
    }
    for (const char* name : ptyclearedvariables) {
        unsetenv(name);
    }
    setenv("TERM", "xterm-256color", 1);
    for (const std::string& word : launch.environment) {
        putenv(const_cast<char*>(word.c_str()));
    }
}

// A new pseudo-terminal of this size; false when none could be opened.
inline bool openptyofsize(struct winsize size, int* master, int* slave) {
    return openpty(master, slave, nullptr, nullptr, &size) == 0;
}

// Starts run(results) in a child on the terminal master/slave, which ends with status 0 when
// run returns; *results is the read end of its pipe.
template <typename body>
pid_t forkonpty(int master, int slave, const ptylaunch& launch, int* results, body run) {
    int pipes[2];
    if (pipe(pipes) != 0) {
        return -1;
    }
    pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        takepty(master, slave, launch);
        run(pipes[1]);
        _exit(0);
    }
    close(pipes[1]);
    *results = pipes[0];
    return child;
}

// A new pseudo-terminal of the launch's size, and run(results) started on it.
template <typename body>
ptychild launchonpty(const ptylaunch& launch, body run) {
    ptychild child;
    if (!openptyofsize(launch.size, &child.master, &child.slave)) {
        return child;
    }
    child.pid = forkonpty(child.master, child.slave, launch, &child.results, run);
    return child;
}
