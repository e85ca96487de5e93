#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "device/png.h"
#include "device/terminal/cells.h"
#include "device/terminal/terminalframe.h"

// Bytes the terminal device sends per frame at 160 x 50 cells, for the viewer's own frames:
// bezierview runs headless with the keys Space (the help screen), Left (refused at the
// start, so a plain marker frame), Right and Esc, writing its frames and a trace; the frame
// after Right against the one before it is one arrow key.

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

const std::vector<viewerframe>& viewerframes() {
    static std::vector<viewerframe> frames;
    static bool tried = false;
    if (tried) {
        return frames;
    }
    tried = true;
    std::string viewer = std::string(BEZIER_BINARY_DIR) + "/bezierview";
    if (access(viewer.c_str(), X_OK) != 0) {
        return frames;
    }
    char pattern[] = "/tmp/bench_terminal_XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::string command = viewer + " --device headless --keys 'Space Left Right Esc' --frames " +
                          folder + " --trace " + folder + "/trace </dev/null >/dev/null";
    if (std::system(command.c_str()) != 0) {
        return frames;
    }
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
    std::system(("rm -rf " + folder).c_str());
    return frames;
}

const int termcolumns = 160, termrows = 50;

cellpainter painterfor(cellmode, colordepth depth) {
    cellpainter painter;
    cellarea area = fitcellarea(termcolumns, termrows, 1, 2, 4, 3);
    startcellpainter(&painter, depth, termcolumns, area);
    return painter;
}

size_t paint(cellpainter* painter, cellmode mode, const viewerframe& frame, std::string* out) {
    std::vector<reducedcell> cells;
    reducecells(frame.pixels.data(), frame.width, frame.height, mode, painter->area.columns,
                painter->area.rows, frame.texts, &cells);
    out->clear();
    paintcells(painter, cells, out);
    return out->size();
}

const cellmode modes[] = {cellhalf, cellquadrant, cellsextant, cellbraille};
const char* const modenames[] = {"half", "quadrant", "sextant", "braille"};

void label(benchmark::State& state) {
    state.SetLabel(std::string(modenames[state.range(0)]) +
                   (state.range(1) ? " 24-bit" : " 16 colours"));
}

// The frame after Right, sent as the cells that changed since the frame before.
void arrowkeybytes(benchmark::State& state) {
    const std::vector<viewerframe>& frames = viewerframes();
    if (frames.size() < 3) {
        state.SkipWithError("bezierview has not been built, or wrote no frames");
        return;
    }
    cellmode mode = modes[state.range(0)];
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
    cellmode mode = modes[state.range(0)];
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

BENCHMARK(arrowkeybytes)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(fullrepaintbytes)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
