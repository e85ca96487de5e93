#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchshared.h"
#include "device/png/png.h"

// Whole runs of the programs, timed as processes on one 400-key script and paired: within a
// group every command runs once per round, in an order that turns round by round, so that
// all meet the same load. Two source trees are compared, each with the builds `make test`
// makes in it (build, build-soft, build-web): --before=TREE (say, a checkout of the last
// release) and --after=TREE (this tree by default). Before anything is timed, every command
// of a group must write the same trace and console output byte for byte, and the same
// frames pixel for pixel. The counters are medians over the rounds (--paired_rounds=N) of
// the processor time (user and system) and of the wall time, in ms, and the ratios of
// those medians. A group whose builds are missing is skipped with a word (an error, but in a
// smoke run).

namespace {

std::string beforetree = BEZIER_SOURCE_DIR;
std::string aftertree = BEZIER_SOURCE_DIR;
int rounds = 7;

// The help screen's key, then 400 keys of every kind the key loop knows (points raised and
// lowered, zoom, the plane normal, colours, axes, numbers, a key that does nothing), Esc.
std::string keyscript() {
    const char* cycle =
        " Alt-F5 Right PgUp F3 F4 Down F2 Ctrl-F5 Left PgDn Up Space F1 F1 Alt-F1 Ctrl-F1 F2 F4"
        " Alt-F8 Ctrl-F8";
    std::string keys = "x";
    for (int k = 0; k < (smokerun() ? 1 : 20); k++) {
        keys += cycle;
    }
    return keys + " Esc";
}

struct command {
    std::string name;
    std::vector<std::string> words;  // the program and its options, without trace or frames
    bool frames = false;             // writes every frame to a folder of its own
};

struct timing {
    double processor = 0;  // ms of user and system time
    double wall = 0;       // ms
    int status = -1;
};

bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::string scratch() {
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/bench_paired_XXXXXX";
        folder = mkdtemp(pattern);
    }
    return folder;
}

void removetree(const std::string& path) {
    std::string words = "rm -rf '" + path + "'";
    if (std::system(words.c_str()) != 0) {
        std::fprintf(stderr, "bench_paired: cannot remove %s\n", path.c_str());
    }
}

// Runs the command with standard input from /dev/null and standard output to outpath.
timing run(std::vector<std::string> words, const std::string& outpath) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    timing result;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        dup2(out, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        return result;
    }
    result.wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.processor = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> withoutputs(const command& c, const std::string& trace,
                                     const std::string& frames) {
    std::vector<std::string> words = c.words;
    if (!trace.empty()) {
        words.insert(words.end(), {"--trace", trace});
    }
    if (c.frames) {
        words.insert(words.end(), {"--frames", frames});
    }
    return words;
}

std::string readwhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The frames of a folder, decoded: the same pixels, whatever the bytes of the files.
bool sameframes(const std::string& a, const std::string& b, long count, std::string* why) {
    for (long k = 1; k <= count; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04ld.png", k);
        std::vector<uint8_t> pixels[2];
        int16_t width[2] = {0, 0}, height[2] = {0, 0};
        std::string error;
        for (int side = 0; side < 2; side++) {
            const std::string path = (side == 0 ? a : b) + name;
            if (!readscreenpng(path.c_str(), &pixels[side], &width[side], &height[side], &error)) {
                *why = error;
                return false;
            }
        }
        if (pixels[0] != pixels[1] || width[0] != width[1] || height[0] != height[1]) {
            *why = std::string("the pixels of") + name + " differ";
            return false;
        }
    }
    return true;
}

// Every command writes what the first writes: the trace and console bytes, and the frames'
// pixels where both write frames.
bool sameoutputs(const std::vector<command>& commands, std::string* why) {
    const std::string folder = scratch();
    std::string firsttrace, firstout, firstframes;
    long framecount = 0;
    for (size_t k = 0; k < commands.size(); k++) {
        const std::string stem = folder + "/check" + std::to_string(k);
        const std::string frames = stem + ".frames";
        timing t = run(withoutputs(commands[k], stem + ".trace", frames), stem + ".out");
        if (t.status != 0) {
            *why = commands[k].name + " ended with status " + std::to_string(t.status);
            return false;
        }
        const std::string trace = readwhole(stem + ".trace");
        const std::string out = readwhole(stem + ".out");
        if (k == 0) {
            firsttrace = trace;
            firstout = out;
            for (size_t at = trace.find("\nframe "); at != std::string::npos;
                 at = trace.find("\nframe ", at + 1)) {
                framecount++;
            }
        } else if (trace != firsttrace || out != firstout) {
            *why = commands[k].name + " does not write what " + commands[0].name + " writes";
            return false;
        }
        if (commands[k].frames && firstframes.empty()) {
            firstframes = frames;
        } else if (commands[k].frames && !sameframes(firstframes, frames, framecount, why)) {
            *why = commands[k].name + ": " + *why;
            return false;
        }
    }
    if (firsttrace.size() < 1000) {
        *why = "the trace is nearly empty";
        return false;
    }
    return true;
}

template <typename value>
value median(std::vector<value> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? value() : values[values.size() / 2];
}

struct ratio {
    std::string name;
    size_t numerator, denominator;  // indices of commands
};

void timegroup(benchmark::State& state, const std::vector<command>& commands,
               const std::vector<ratio>& ratios) {
    for (const command& c : commands) {
        const std::string& program = c.words[0] == "node" ? c.words[1] : c.words[0];
        if (!exists(program) && smokerun()) {
            // A smoke run goes beside the other stages, whose builds may not be made yet:
            // the group is left out, and says so (a failure is still an error).
            std::fprintf(stderr, "left out of the smoke run, not built: %s\n", program.c_str());
            for (auto _ : state) {
            }
            state.SetLabel("left out, not built: " + program);
            return;
        }
        if (!exists(program)) {
            state.SkipWithError(("not built: " + program).c_str());
            return;
        }
    }
    std::string why;
    if (!sameoutputs(commands, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<std::vector<double>> processor(commands.size()), wall(commands.size());
    const std::string out = scratch() + "/timed.out";
    for (auto _ : state) {
        for (int r = 0; r < (smokerun() ? 1 : rounds); r++) {
            for (size_t turn = 0; turn < commands.size(); turn++) {
                const size_t k = (turn + size_t(r)) % commands.size();
                const std::string frames = scratch() + "/timed.frames";
                timing t = run(withoutputs(commands[k], "", frames), out);
                removetree(frames);
                if (t.status != 0) {
                    state.SkipWithError((commands[k].name + " failed").c_str());
                    return;
                }
                processor[k].push_back(t.processor);
                wall[k].push_back(t.wall);
            }
        }
    }
    for (size_t k = 0; k < commands.size(); k++) {
        state.counters[commands[k].name + "_cpu_ms"] = median(processor[k]);
        state.counters[commands[k].name + "_wall_ms"] = median(wall[k]);
    }
    for (const ratio& q : ratios) {
        state.counters[q.name + "_cpu"] =
            median(processor[q.numerator]) / median(processor[q.denominator]);
        state.counters[q.name + "_wall"] = median(wall[q.numerator]) / median(wall[q.denominator]);
    }
}

std::vector<std::string> viewer(const std::string& program) {
    return {program, "--device", "headless", "--keys", keyscript()};
}
std::vector<std::string> native(const std::string& tree) {
    return viewer(tree + "/build/bezierview");
}
std::vector<std::string> soft(const std::string& tree) {
    return viewer(tree + "/build-soft/bezierview");
}
std::vector<std::string> node(const std::string& tree) {
    std::vector<std::string> words = viewer(tree + "/build-web/node/bezierview.js");
    words.insert(words.begin(), "node");
    return words;
}
// The programs' own code linked with nothing but the C++ runtime (startreference.cpp).
std::vector<std::string> reference(const std::string& tree) {
    std::vector<std::string> words = viewer(tree + "/build/bench/startreference");
    words.insert(words.begin() + 1, "view");
    return words;
}

void BM_Headless(benchmark::State& state) {
    timegroup(state,
              {{"before", native(beforetree)},
               {"after", native(aftertree)},
               {"reference", reference(aftertree)},
               {"beforereference", reference(beforetree)}},
              {{"after_over_before", 1, 0},
               {"after_over_reference", 1, 2},
               {"before_over_reference", 0, 3}});
}

void BM_SoftReal(benchmark::State& state) {
    timegroup(state,
              {{"beforex87", native(beforetree)},
               {"beforesoft", soft(beforetree)},
               {"afterx87", native(aftertree)},
               {"aftersoft", soft(aftertree)}},
              {{"before_soft_over_x87", 1, 0},
               {"after_soft_over_x87", 3, 2},
               {"soft_after_over_before", 3, 1}});
}

void BM_Node(benchmark::State& state) {
    timegroup(state,
              {{"beforenative", native(beforetree)},
               {"beforenode", node(beforetree)},
               {"afternative", native(aftertree)},
               {"afternode", node(aftertree)}},
              {{"before_node_over_native", 1, 0},
               {"after_node_over_native", 3, 2},
               {"node_after_over_before", 3, 1}});
}

void BM_Frames(benchmark::State& state) {
    timegroup(state,
              {{"beforeplain", native(beforetree)},
               {"beforeframes", native(beforetree), true},
               {"afterplain", native(aftertree)},
               {"afterframes", native(aftertree), true}},
              {{"before_frames_over_plain", 1, 0},
               {"after_frames_over_plain", 3, 2},
               {"frames_after_over_before", 3, 1}});
}

// The trace's cost: the same runs with a trace file.
void BM_Trace(benchmark::State& state) {
    std::vector<std::string> beforetraced = native(beforetree);
    std::vector<std::string> aftertraced = native(aftertree);
    const std::string trace = scratch() + "/timed.trace";
    beforetraced.insert(beforetraced.end(), {"--trace", trace});
    aftertraced.insert(aftertraced.end(), {"--trace", trace});
    timegroup(state,
              {{"beforeplain", native(beforetree)},
               {"beforetraced", beforetraced},
               {"afterplain", native(aftertree)},
               {"aftertraced", aftertraced}},
              {{"before_traced_over_plain", 1, 0},
               {"after_traced_over_plain", 3, 2},
               {"traced_after_over_before", 3, 1}});
}

BENCHMARK(BM_Headless)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftReal)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Node)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frames)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trace)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    const std::map<std::string, std::string*> trees = {{"--before=", &beforetree},
                                                       {"--after=", &aftertree}};
    for (int k = 0; k < argc; k++) {
        bool taken = false;
        for (const auto& tree : trees) {
            if (std::strncmp(argv[k], tree.first.c_str(), tree.first.size()) == 0) {
                *tree.second = argv[k] + tree.first.size();
                taken = true;
            }
        }
        if (std::strncmp(argv[k], "--paired_rounds=", 16) == 0) {
            rounds = std::atoi(argv[k] + 16);
            taken = true;
        }
        if (!taken) {
            rest.push_back(argv[k]);
        }
    }
    int restcount = static_cast<int>(rest.size());
    benchmark::Initialize(&restcount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removetree(scratch());
    return 0;
}
