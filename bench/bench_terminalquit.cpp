#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchshared.h"
#include "tests/pty.h"

// How long bezierview --device terminal takes to end after SIGTERM while drawing on a terminal
// that has stopped reading (its buffer full of frames nobody takes): the output is given up
// after a short while and the terminal's settings restored, instead of waiting for ever. The
// reference, measured in the same run: the same SIGTERM on a terminal that is read, where
// nothing holds the program.

namespace {

long long millisecondsnow() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Reads what the program wrote until it holds text, for up to ten seconds.
bool readuntil(int master, std::string* seen, const std::string& text) {
    for (long long end = millisecondsnow() + 10000; millisecondsnow() < end;) {
        if (seen->find(text) != std::string::npos) {
            return true;
        }
        pollfd in = {master, POLLIN, 0};
        if (poll(&in, 1, 10) > 0) {
            char bytes[65536];
            ssize_t got = read(master, bytes, sizeof bytes);
            if (got <= 0) {
                return false;
            }
            seen->append(bytes, size_t(got));
        }
    }
    return false;
}

// Takes what the program wrote, waiting a millisecond at most.
void drain(int master) {
    pollfd in = {master, POLLIN, 0};
    if (poll(&in, 1, 1) > 0) {
        char bytes[65536];
        ssize_t got = read(master, bytes, sizeof bytes);
        (void)got;
    }
}

// The milliseconds from SIGTERM to the program's end, reading its terminal meanwhile or not;
// -1 when a step failed or it did not end within ten seconds.
double quitmilliseconds(bool stuck) {
    ptylaunch launch;
    launch.size = {50, 160, 0, 0};
    launch.errors = "/dev/null";
    launch.environment = {"COLORTERM=truecolor"};
    ptychild child = launchonpty(launch, [](int) {
        std::string viewer = std::string(BEZIER_BINARY_DIR) + "/bezierview";
        execl(viewer.c_str(), viewer.c_str(), "--device", "terminal", static_cast<char*>(nullptr));
        _exit(127);
    });
    if (child.pid <= 0) {
        return -1;
    }
    close(child.results);
    std::string seen;
    bool ready = readuntil(child.master, &seen, "Pressione qualquer tecla") &&
                 write(child.master, " ", 1) == 1 && readuntil(child.master, &seen, "\x1b[?2026l");
    std::string keys;
    for (int i = 0; i < 60; i++) {
        keys += i % 2 ? "\x1b[6~" : "\x1b[5~";
    }
    ready = ready && write(child.master, keys.data(), keys.size()) == ssize_t(keys.size());
    int queued = 0;
    for (long long end = millisecondsnow() + 10000;
         ready && stuck && queued <= 2048 && millisecondsnow() < end;) {
        ioctl(child.master, FIONREAD, &queued);
        usleep(10000);
    }
    long long start = millisecondsnow();
    kill(child.pid, SIGTERM);
    int status = 0;
    bool ended = false;
    while (!ended && millisecondsnow() < start + 10000) {
        ended = waitpid(child.pid, &status, WNOHANG) == child.pid;
        if (stuck) {
            usleep(1000);
        } else {
            drain(child.master);
        }
    }
    double elapsed = double(millisecondsnow() - start);
    if (!ended) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, &status, 0);
    }
    close(child.master);
    close(child.slave);
    return ready && ended && (!stuck || queued > 2048) ? elapsed : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Stuck and read in turn, five turns (one in the test suite's short run); the medians.
void quitafterterm(benchmark::State& state) {
    const int turns = smokerun() ? 1 : 5;
    std::vector<double> stuckms, readms;
    for (auto _ : state) {
        for (int turn = 0; turn < turns; turn++) {
            double stuck = quitmilliseconds(true), read = quitmilliseconds(false);
            if (stuck < 0 || read < 0) {
                state.SkipWithError("bezierview has not been built, or a run failed");
                return;
            }
            stuckms.push_back(stuck);
            readms.push_back(read);
        }
    }
    state.counters["stuckquitms"] = median(stuckms);
    state.counters["readquitms"] = median(readms);
    state.counters["higheststuckquitms"] = *std::max_element(stuckms.begin(), stuckms.end());
}

BENCHMARK(quitafterterm)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
