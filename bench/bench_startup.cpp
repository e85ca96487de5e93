#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include "bench/benchshared.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// What a start costs, the programs started as processes, as a user or a script starts
// them: the wall time from fork to the end, and the peak resident memory, of bezierview
// drawing one frame headless and of bezierplot at its defaults, against the same work by
// startreference, the programs' own code linked with nothing but the C++ runtime. Each run
// of a program is paired with a run of its reference, so that both meet the same load;
// the counters are medians over the runs (`--startup_runs=N`, default 100) and their ratio,
// and the median peak memory of ten more runs of each.

namespace {

int runs = 100;

struct measured {
    double milliseconds = 0;
    int status = -1;
};

std::vector<char*> argvof(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

void becomeprogram(std::vector<char*>& argv) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
}

// Wall time from fork to the end, and the status.
measured run(const std::vector<std::string>& words) {
    std::vector<char*> argv = argvof(words);
    measured result;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        becomeprogram(argv);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return result;
    }
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

long highwaterkilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// The peak resident memory of the program itself (VmHWM), read while it is held at its
// exit: the rusage of a child counts the copy of this benchmark it was forked from too.
long peakkilobytes(const std::vector<std::string>& words) {
    std::vector<char*> argv = argvof(words);
    pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        becomeprogram(argv);  // stops at the exec for the tracer
    }
    int status = 0;
    long peak = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        return peak;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        int signal = WSTOPSIG(status);
        if (signal == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
            peak = highwaterkilobytes(pid);
            signal = 0;
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
    return peak;
}

template <typename value>
value median(std::vector<value> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? value() : values[values.size() / 2];
}

std::string scratchfile() {
    return std::string("/tmp/bench_startup_") + std::to_string(getpid()) + ".IMG";
}

void compare(benchmark::State& state, const std::vector<std::string>& program,
             const std::vector<std::string>& reference) {
    std::vector<double> programtimes, referencetimes;
    std::vector<long> programpeaks, referencepeaks;
    for (auto _ : state) {
        for (int k = 0; k < runs; ++k) {
            // Which goes first alternates, so that neither always meets the other's wake.
            measured a, b;
            if (k % 2 == 0) {
                a = run(program);
                b = run(reference);
            } else {
                b = run(reference);
                a = run(program);
            }
            if (a.status != 0 || b.status != 0) {
                state.SkipWithError("a run did not end with status 0");
                return;
            }
            programtimes.push_back(a.milliseconds);
            referencetimes.push_back(b.milliseconds);
            if (k < 10) {
                programpeaks.push_back(peakkilobytes(program));
                referencepeaks.push_back(peakkilobytes(reference));
            }
        }
    }
    state.counters["program_ms"] = median(programtimes);
    state.counters["reference_ms"] = median(referencetimes);
    state.counters["ratio"] = median(programtimes) / median(referencetimes);
    state.counters["program_peak_kB"] = static_cast<double>(median(programpeaks));
    state.counters["reference_peak_kB"] = static_cast<double>(median(referencepeaks));
    std::remove(scratchfile().c_str());
}

const std::string bindir = BEZIER_BINARY_DIR;
const std::string reference = BEZIER_REFERENCE;

// One frame: the help screen's key, the start frame, Esc, the closing report.
void BM_ViewerHeadlessOneFrame(benchmark::State& state) {
    compare(state, {bindir + "/bezierview", "--device", "headless", "--keys", "x Esc"},
            {reference, "view", "--device", "headless", "--keys", "x Esc"});
}
BENCHMARK(BM_ViewerHeadlessOneFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The default drawing saved as a screen image file (a PNG would need the library the
// reference leaves out).
void BM_PlotDefaults(benchmark::State& state) {
    compare(state, {bindir + "/bezierplot", "--img", scratchfile()},
            {reference, "plot", "--img", scratchfile()});
}
BENCHMARK(BM_PlotDefaults)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runbenchmarks(argc, argv,
                         "--startup_runs=", [](const char* value) { runs = std::atoi(value); });
}
