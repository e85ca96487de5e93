#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A private X server for the tests and benchmarks that open windows, and the programs that
// run beside it (a window manager, a probe window).

// Starts a program with its standard output and error thrown away; -1 when it cannot start.
inline pid_t startquietprogram(const std::vector<std::string>& words) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& word : words) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

inline void stopprogram(pid_t* pid) {
    if (*pid > 0) {
        kill(*pid, SIGTERM);
        waitpid(*pid, nullptr, 0);
        *pid = -1;
    }
}

struct xserver {
    pid_t pid = -1;
    std::string display;  // ":N", or empty when the server did not start
};

// Xvfb with one screen in 24-bit colour (1920 x 1080 unless another size is given) and no
// TCP. It picks a free display number itself and writes it to the descriptor given, so
// that runs side by side never race for one; only the server holds the writing end, so the
// read ends if it dies first.
inline xserver startxserver(const std::string& screensize = "1920x1080") {
    xserver server;
    int fds[2];
    if (pipe(fds) != 0) {
        return server;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server.pid = startquietprogram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                    screensize + "x24", "-nolisten", "tcp"});
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        stopprogram(&server.pid);
    } else {
        server.display = ":" + number;
    }
    return server;
}

// An X server that accepts connections and never says a word: a listening socket at the
// local X socket's abstract name for a free display number. Connections wait in its
// backlog, unanswered.
struct silentxserver {
    int fd = -1;
    std::string display;
    silentxserver() {
        for (int number = 4000 + getpid() % 1000; number < 6000 && fd < 0; ++number) {
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, path.c_str(), path.size());
            fd = socket(AF_UNIX, SOCK_STREAM, 0);
            socklen_t length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
                listen(fd, 8) != 0) {
                close(fd);
                fd = -1;
                continue;
            }
            display = ":";
            display += std::to_string(number);
        }
    }
    ~silentxserver() {
        if (fd >= 0) {
            close(fd);
        }
    }
};
