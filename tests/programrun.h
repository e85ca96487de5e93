#pragma once

// The built programs run as a user runs them, through a shell: the tests that check what a
// run shows (its status, standard output and error, the files it leaves).

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/testfiles.h"

// A word the shell takes as it is, whatever it holds.
inline std::string shellword(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

struct programrun {
    int status = -1;  // the exit status; -1 when it ended by a signal
    std::string output, errors;
};

// Runs a program of the build (BEZIER_BINARY_DIR) with the arguments, after a shell prefix
// (a ulimit) when given, standard input from a file; its output and errors pass through two
// files of the scratch folder, removed after.
inline programrun runprogram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& scratch, const std::string& prefix = "",
                             const std::string& input = "/dev/null") {
    std::string command = prefix + shellword(std::string(BEZIER_BINARY_DIR) + "/" + program);
    for (const std::string& argument : arguments) {
        command += ' ';
        command += shellword(argument);
    }
    const std::string out = scratch + "/run.out", err = scratch + "/run.err";
    command += " <" + shellword(input) + " >" + shellword(out) + " 2>" + shellword(err);
    int status = std::system(command.c_str());
    programrun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = readfile(out);
    run.errors = readfile(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return run;
}
