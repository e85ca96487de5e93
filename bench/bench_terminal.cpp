#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchshared.h"
#include "device/png/png.h"
#include "device/terminal/cellpainter.h"
#include "device/terminal/cells.h"
#include "device/text/utf8.h"
#include "tests/pty.h"

// Bytes the terminal device sends per frame at 160 x 50 cells, for the viewer's own frames:
// bezierview runs headless with the keys Space (the help screen), Left (refused at the
// start, so a plain marker frame), Right and Esc, writing its frames and a trace; the frame
// after Right against the one before it is one arrow key. The walk does the same for every
// zoom from 0 to 20 PgUp and every view from 20 arrow presses one way to 20 the other, and
// gives the worst case. The time of the terminal device against the headless one is taken
// from the programs run as processes, the terminal device on a pseudo-terminal.

namespace {

struct viewerframe {
    std::vector<uint8_t> pixels;
    int16_t width = 0, height = 0;
    std::vector<screentext> texts;
};

// A trace line's text: "..." with \xHH, \\ and \" escapes.
std::string tracetext(const std::string& line) {
    std::string text;
    size_t i = line.find('"') + 1;
    while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) {
            if (line[i + 1] == 'x' && i + 3 < line.size()) {
                text.push_back(static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16)));
                i += 4;
                continue;
            }
            text.push_back(line[i + 1]);
            i += 2;
            continue;
        }
        text.push_back(line[i++]);
    }
    return text;
}

// The texts of each frame, in the colour set when each was drawn.
std::vector<std::vector<screentext>> tracetexts(const std::string& path) {
    std::vector<std::vector<screentext>> frames;
    std::vector<screentext> texts;
    int16_t color = 15;
    std::ifstream trace(path);
    std::string line;
    while (std::getline(trace, line)) {
        int x = 0, y = 0, c = 0;
        if (std::sscanf(line.c_str(), "setcolor %d", &c) == 1) {
            color = static_cast<int16_t>(c);
        } else if (std::sscanf(line.c_str(), "outtextxy %d %d", &x, &y) == 2) {
            texts.push_back(
                {static_cast<int16_t>(x), static_cast<int16_t>(y), color, tracetext(line)});
        } else if (line.rfind("cleardevice", 0) == 0) {
            texts.clear();
        } else if (line.rfind("frame ", 0) == 0) {
            frames.push_back(texts);
        }
    }
    return frames;
}

// The frames and texts of one headless run of the viewer with these keys.
std::vector<viewerframe> runviewer(const std::string& keys) {
    std::vector<viewerframe> frames;
    std::string viewer = std::string(BEZIER_BINARY_DIR) + "/bezierview";
    if (access(viewer.c_str(), X_OK) != 0) {
        return frames;
    }
    char pattern[] = "/tmp/bench_terminal_XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::string command = viewer + " --device headless --keys '" + keys + "' --frames " + folder +
                          " --trace " + folder + "/trace </dev/null >/dev/null";
    if (std::system(command.c_str()) == 0) {
        std::vector<std::vector<screentext>> texts = tracetexts(folder + "/trace");
        for (size_t n = 1; n <= texts.size(); n++) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%04zu.png", n);
            viewerframe frame;
            std::string error;
            if (!readscreenpng((folder + name).c_str(), &frame.pixels, &frame.width, &frame.height,
                               &error)) {
                break;
            }
            frame.texts = texts[n - 1];
            frames.push_back(frame);
        }
    }
    if (std::system(("rm -rf " + folder).c_str()) != 0) {
        std::fprintf(stderr, "bench_terminal: %s is left behind\n", folder.c_str());
    }
    return frames;
}

const std::vector<viewerframe>& viewerframes() {
    static std::vector<viewerframe> frames = runviewer("Space Left Right Esc");
    return frames;
}

std::string repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; i++) {
        keys += " " + key;
    }
    return keys;
}

// For each zoom from 0 to 20 PgUp (a smoke run: 0 and 20 only): the view walked from 20 Left to 20
// Right and from 20 Up to 20 Down, one frame per key.
const std::vector<std::vector<viewerframe>>& walkframes() {
    static std::vector<std::vector<viewerframe>> walks;
    if (walks.empty()) {
        for (int zoom = 0; zoom <= 20; zoom += smokerun() ? 20 : 1) {
            std::string keys = "Space" + repeated("PgUp", zoom) + repeated("Left", 20) +
                               repeated("Right", 40) + repeated("Left", 20) + repeated("Up", 20) +
                               repeated("Down", 40) + " Esc";
            walks.push_back(runviewer(keys));
        }
    }
    return walks;
}

const int termcolumns = 160, termrows = 50;

const cellarea picturearea = fitcellarea(termcolumns, termrows, 1, 2, 4, 3);

// As the terminal device paints: whole rows of the terminal, the picture in its area.
cellpainter painterfor(cellmode, colordepth depth) {
    cellpainter painter;
    startcellpainter(&painter, depth, termcolumns,
                     {0, picturearea.top, termcolumns, picturearea.rows});
    return painter;
}

size_t paint(cellpainter* painter, cellreducer* reducer, cellmode mode, const viewerframe& frame,
             std::string* out) {
    std::vector<reducedcell> cells;
    reduceterminal(reducer, frame.pixels.data(), frame.width, frame.height, mode, picturearea,
                   termcolumns, frame.texts, &cells);
    out->clear();
    paintcells(painter, cells, out);
    return out->size();
}

size_t paint(cellpainter* painter, cellmode mode, const viewerframe& frame, std::string* out) {
    cellreducer reducer;
    return paint(painter, &reducer, mode, frame, out);
}

void label(benchmark::State& state) {
    state.SetLabel(std::string(cellmodes[state.range(0)].name) +
                   (state.range(1) ? " 24-bit" : " 16 colours"));
}

// The frame after Right, sent as the cells that changed since the frame before.
void arrowkeybytes(benchmark::State& state) {
    const std::vector<viewerframe>& frames = viewerframes();
    if (frames.size() < 3) {
        state.SkipWithError("bezierview has not been built, or wrote no frames");
        return;
    }
    cellmode mode = cellmodes[state.range(0)].mode;
    colordepth depth = state.range(1) ? colors24bit : colors16;
    std::string out;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cellpainter painter = painterfor(mode, depth);
        paint(&painter, mode, frames[1], &out);
        state.ResumeTiming();
        bytes = paint(&painter, mode, frames[2], &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
    label(state);
}

// A whole frame on a cleared terminal (the first frame, a new size).
void fullrepaintbytes(benchmark::State& state) {
    const std::vector<viewerframe>& frames = viewerframes();
    if (frames.size() < 3) {
        state.SkipWithError("bezierview has not been built, or wrote no frames");
        return;
    }
    cellmode mode = cellmodes[state.range(0)].mode;
    colordepth depth = state.range(1) ? colors24bit : colors16;
    std::string out;
    size_t bytes = 0;
    for (auto _ : state) {
        cellpainter painter = painterfor(mode, depth);
        bytes = paint(&painter, mode, frames[2], &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
    label(state);
}

// The worst cases over the walk for every cell mode, colour depth and repeat: the largest
// frame after one key against the one before it, and the largest full repaint. Each frame
// is reduced once per mode, for every way of painting it.
struct worstbytes {
    size_t key = 0, repaint = 0;
    size_t keyglyphs = 0;  // of the worst key's bytes, those of the changed cells' characters
};

// The bytes of the characters alone of the cells that changed: what no encoding saves.
size_t changedglyphbytes(const std::vector<reducedcell>& before,
                         const std::vector<reducedcell>& after) {
    size_t bytes = 0;
    for (size_t i = 0; i < after.size() && i < before.size(); i++) {
        bytes += after[i] != before[i] ? size_t(utf8length(after[i].glyph)) : 0;
    }
    return bytes;
}

const worstbytes& walkworst(int mode, int depth, int repeat) {
    static worstbytes worst[4][2][2];
    static bool walked = false;
    if (walked) {
        return worst[mode][depth][repeat];
    }
    walked = true;
    std::string out;
    std::vector<reducedcell> cells, before;
    for (const std::vector<viewerframe>& walk : walkframes()) {
        for (int m = 0; m < 4; m++) {
            cellpainter painters[2][2];
            for (int d = 0; d < 2; d++) {
                for (int r = 0; r < 2; r++) {
                    painters[d][r] = painterfor(cellmodes[m].mode, d ? colors24bit : colors16);
                    painters[d][r].canrepeat = r != 0;
                }
            }
            cellreducer reducer;
            for (size_t n = 0; n < walk.size(); n++) {
                reduceterminal(&reducer, walk[n].pixels.data(), walk[n].width, walk[n].height,
                               cellmodes[m].mode, picturearea, termcolumns, walk[n].texts, &cells);
                for (int d = 0; d < 2; d++) {
                    for (int r = 0; r < 2; r++) {
                        worstbytes& w = worst[m][d][r];
                        out.clear();
                        paintcells(&painters[d][r], cells, &out);
                        if (n > 0 && out.size() > w.key) {
                            w.key = out.size();
                            w.keyglyphs = changedglyphbytes(before, cells);
                        }
                        cellpainter fresh =
                            painterfor(cellmodes[m].mode, d ? colors24bit : colors16);
                        fresh.canrepeat = r != 0;
                        out.clear();
                        paintcells(&fresh, cells, &out);
                        w.repaint = std::max(w.repaint, out.size());
                    }
                }
                before = cells;
            }
        }
    }
    return worst[mode][depth][repeat];
}

void walkbytes(benchmark::State& state) {
    const std::vector<std::vector<viewerframe>>& walks = walkframes();
    if (walks.empty() || walks[0].size() < 3) {
        state.SkipWithError("bezierview has not been built, or wrote no frames");
        return;
    }
    bool repeat = state.range(2) != 0;
    worstbytes worst;
    for (auto _ : state) {
        worst = walkworst(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    }
    size_t frames = 0;
    for (const std::vector<viewerframe>& walk : walks) {
        frames += walk.size();
    }
    state.counters["worstkeybytes"] = double(worst.key);
    state.counters["worstrepaintbytes"] = double(worst.repaint);
    state.counters["worstkeyglyphbytes"] = double(worst.keyglyphs);
    state.counters["frames"] = double(frames);
    state.SetLabel(std::string(cellmodes[state.range(0)].name) +
                   (state.range(1) ? " 24-bit" : " 16 colours") +
                   (repeat ? ", repeats" : ", no repeats"));
}

long long nanosecondsnow() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The processor time of the finished children so far, user and system.
double childcpuseconds() {
    struct rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A run's wall time and the processor time its program took.
struct runtime {
    double wall, cpu;
};

// The keys of the timed runs: every frame drawn in full, 200 of them after the help screen.
const char* const timedkeys[] = {"Right", "Right", "Up",   "Up",   "Left",
                                 "Left",  "Down",  "Down", "PgUp", "PgDn"};
const char* const timedbytes[] = {"\x1b[C", "\x1b[C", "\x1b[A", "\x1b[A",  "\x1b[D",
                                  "\x1b[D", "\x1b[B", "\x1b[B", "\x1b[5~", "\x1b[6~"};
const int longcycles = 20;

// Both devices' runs keep to one processor, the last this benchmark may use: a shared
// machine's processors differ in speed from moment to moment, so runs on different ones
// would compare the processors.
void keeptoonecpu() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return;
    }
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; cpu--) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            return;
        }
    }
}

double headlessseconds(int cycles) {
    std::string keys = "Space";
    for (int i = 0; i < cycles; i++) {
        for (const char* key : timedkeys) {
            keys += std::string(" ") + key;
        }
    }
    keys += " Esc";
    long long start = nanosecondsnow();
    pid_t child = fork();
    if (child == 0) {
        keeptoonecpu();
        int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        std::string viewer = std::string(BEZIER_BINARY_DIR) + "/bezierview";
        execl(viewer.c_str(), viewer.c_str(), "--device", "headless", "--keys", keys.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return double(nanosecondsnow() - start) * 1e-9;
}

// The same keys typed into a pseudo-terminal of 160 x 50 cells that answers the start-up
// query at once as a terminal of cells; everything the program writes is read.
double terminalseconds(const char* cells, int cycles) {
    ptylaunch launch;
    launch.size = {termrows, termcolumns, 0, 0};
    launch.environment = {"BEZIERVIEW_CELLS=" + std::string(cells)};
    long long start = nanosecondsnow();
    ptychild launched = launchonpty(launch, [](int) {
        keeptoonecpu();
        std::string viewer = std::string(BEZIER_BINARY_DIR) + "/bezierview";
        execl(viewer.c_str(), viewer.c_str(), "--device", "terminal", static_cast<char*>(nullptr));
        _exit(127);
    });
    if (launched.pid <= 0) {
        return -1;
    }
    int master = launched.master;
    pid_t child = launched.pid;
    close(launched.slave);
    close(launched.results);
    // The help screen's key comes before the device opens and asks.
    if (write(master, " ", 1) != 1) {
        return -1;
    }
    std::string keys;
    for (int i = 0; i < cycles; i++) {
        for (const char* key : timedbytes) {
            keys += key;
        }
    }
    keys += "\x1b";
    std::string seen;
    bool answered = false;
    size_t written = 0;
    long long deadline = start + 60 * 1000000000LL;
    while (nanosecondsnow() < deadline) {
        pollfd ends = {master, short(POLLIN | (answered && written < keys.size() ? POLLOUT : 0)),
                       0};
        if (poll(&ends, 1, 1000) < 0) {
            break;
        }
        if (ends.revents & POLLIN) {
            char bytes[65536];
            ssize_t got = read(master, bytes, sizeof bytes);
            if (got <= 0) {
                break;
            }
            if (!answered) {
                seen.append(bytes, size_t(got));
                if (seen.find("\x1b[c") != std::string::npos) {
                    answered = write(master, "\x1b[?62;c", 7) == 7;
                }
            }
        } else if (ends.revents & POLLOUT) {
            ssize_t put = write(master, keys.data() + written, keys.size() - written);
            written += put > 0 ? size_t(put) : 0;
        } else {
            break;
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return double(nanosecondsnow() - start) * 1e-9;
}

template <typename run>
runtime timed(run program) {
    double cpu = childcpuseconds();
    double wall = program();
    return {wall, childcpuseconds() - cpu};
}

// The middle of the values (the mean of the two middle ones for an even count).
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A device's time per frame from a long run and a short one: their difference over the
// frames between, so that starting and ending (the start-up query, the lone Esc's wait)
// count in neither.
runtime perframe(const runtime& longrun, const runtime& shortrun, double frames) {
    return {(longrun.wall - shortrun.wall) / frames, (longrun.cpu - shortrun.cpu) / frames};
}

// The time per frame of each device, headless and terminal in turn, nine turns in an
// iteration (one in the test suite's short run). A shared machine's speed wanders over seconds, so
// each turn gives a ratio of its own, of runs made moments apart, and the median of the turns'
// ratios is kept, with the median time per frame of each device. Wall time, and the processor time
// the program took.
void terminalagainstheadless(benchmark::State& state) {
    const char* cells = cellmodes[state.range(0)].name;
    const int shortcycles = 2;
    const int timedcycles = smokerun() ? 4 : longcycles;  // a smoke run times a few cycles
    const int turns = smokerun() ? 1 : 9;
    const double frames = 10.0 * (timedcycles - shortcycles);
    std::vector<double> headlessms, terminalms, ratios, cpuratios;
    for (auto _ : state) {
        for (int turn = 0; turn < turns; turn++) {
            runtime headlesslong = timed([&] { return headlessseconds(timedcycles); });
            runtime terminallong = timed([&] { return terminalseconds(cells, timedcycles); });
            runtime headlessshort = timed([&] { return headlessseconds(shortcycles); });
            runtime terminalshort = timed([&] { return terminalseconds(cells, shortcycles); });
            if (headlesslong.wall <= 0 || terminallong.wall <= 0 || headlessshort.wall <= 0 ||
                terminalshort.wall <= 0) {
                state.SkipWithError("bezierview has not been built, or a run failed");
                return;
            }
            runtime headless = perframe(headlesslong, headlessshort, frames);
            runtime terminal = perframe(terminallong, terminalshort, frames);
            headlessms.push_back(headless.wall * 1000);
            terminalms.push_back(terminal.wall * 1000);
            ratios.push_back(terminal.wall / headless.wall);
            cpuratios.push_back(terminal.cpu / headless.cpu);
        }
    }
    state.counters["headlessmsperframe"] = median(headlessms);
    state.counters["terminalmsperframe"] = median(terminalms);
    state.counters["ratio"] = median(ratios);
    state.counters["lowestratio"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["highestratio"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["cpuratio"] = median(cpuratios);
    state.SetLabel(cells);
}

BENCHMARK(arrowkeybytes)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(fullrepaintbytes)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(walkbytes)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(terminalagainstheadless)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
