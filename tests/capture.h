#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

// Standard streams and child processes for the device tests: output captured to a file, a
// body run in a child process, standard input fed from a pipe.

inline std::string scratchfolder() {
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/test_device_XXXXXX";
        folder = mkdtemp(pattern);
    }
    return folder;
}

inline std::string readwhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs body with standard output (or standard error) sent to a file; returns what it wrote.
inline std::string capture(int descriptor, const std::function<void()>& body) {
    static int captures = 0;
    std::fflush(nullptr);
    std::string path = scratchfolder() + "/captured" + std::to_string(++captures);
    int saved = dup(descriptor);
    int target = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(target, descriptor);
    close(target);
    body();
    std::fflush(nullptr);
    dup2(saved, descriptor);
    close(saved);
    return readwhole(path);
}

struct childresult {
    int status = -1;  // exit status, or -1 when killed by a signal
    std::string output;
};

// Runs body in a child process with its standard output in a pipe; the child ends with
// status 0 when body returns.
inline childresult runchild(const std::function<void()>& body) {
    std::fflush(nullptr);
    int pipeends[2];
    EXPECT_EQ(pipe(pipeends), 0);
    pid_t child = fork();
    if (child == 0) {
        close(pipeends[0]);
        dup2(pipeends[1], 1);
        close(pipeends[1]);
        body();
        std::fflush(nullptr);
        _exit(0);
    }
    close(pipeends[1]);
    childresult result;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = read(pipeends[0], chunk, sizeof chunk)) > 0) {
        result.output.append(chunk, static_cast<size_t>(got));
    }
    close(pipeends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Standard input replaced by a pipe holding bytes, for as long as the object lives.
struct pipedinput {
    int saved;
    explicit pipedinput(const std::string& bytes) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(ends[1]);
        saved = dup(0);
        dup2(ends[0], 0);
        close(ends[0]);
    }
    ~pipedinput() {
        dup2(saved, 0);
        close(saved);
    }
};
