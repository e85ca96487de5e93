/*
 * Times three surface renderers, then the saving and loading of a screen image, in microseconds.
 * Each benchmark brings up the device, graphics and start state before its loop and takes them
 * down after it, so that work stays out of the timing. The image benchmarks also draw a surface
 * first, and delete their scratch file at the end.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "device/device.h"
#include "device/graphics.h"
#include "draw/draw.h"
#include "image/image.h"
#include "surface/surface.h"
#include "tests/startstate.h"
#include "view/view.h"

// The renderers the viewer does not call, and the screen image files, on the viewer's start
// patch and a 640 x 480 headless screen.

static void openstartscreen() {
    devicesettings settings;
    settings.device = "headless";
    startdevice(settings);
    opengraphics();
    viewerstartstate();
    setcolor(1);
}

// Undoes the opening in reverse order. The library may call a benchmark function several times
// while it settles the iteration count, so open and close must work repeatedly in one process.
static void closestartscreen() {
    closegraph();
    stopdevice();
}

static void BM_dotsurface(benchmark::State& state) {
    openstartscreen();
    for (auto _ : state) {
        dotsurface(surfx, surfy, surfz, 0, 1, 0, 1);
    }
    closestartscreen();
}
BENCHMARK(BM_dotsurface)->Unit(benchmark::kMicrosecond);

static void BM_shadesurface(benchmark::State& state) {
    openstartscreen();
    for (auto _ : state) {
        shadesurface(surfx, surfy, surfz, 0, 1, 0, 1, 14, 1, 0);
    }
    closestartscreen();
}
BENCHMARK(BM_shadesurface)->Unit(benchmark::kMicrosecond);

static void BM_cellsurface(benchmark::State& state) {
    openstartscreen();
    for (auto _ : state) {
        cellsurface(surfx, surfy, surfz, 0, 1, 0, 1);
    }
    closestartscreen();
}
BENCHMARK(BM_cellsurface)->Unit(benchmark::kMicrosecond);

// The process id keeps simultaneous runs apart: with TMPDIR unset and id 4321 the path is
// /tmp/bench_plot.4321.IMG.
static std::string imagepath() {
    const char* folder = getenv("TMPDIR");
    return std::string(folder != nullptr ? folder : "/tmp") + "/bench_plot." +
           std::to_string(getpid()) + ".IMG";
}

static void BM_saveimage(benchmark::State& state) {
    openstartscreen();
    cellsurface(surfx, surfy, surfz, 0, 1, 0, 1);
    std::string name = imagepath();
    for (auto _ : state) {
        // A fresh writable, null-terminated copy each pass leaves name intact for unlink; making
        // it counts in the measured time.
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        benchmark::DoNotOptimize(saveimage(buffer.data(), buffer.size()));
    }
    unlink(name.c_str());
    closestartscreen();
}
BENCHMARK(BM_saveimage)->Unit(benchmark::kMicrosecond);

static void BM_loadimage(benchmark::State& state) {
    openstartscreen();
    cellsurface(surfx, surfy, surfz, 0, 1, 0, 1);
    std::string name = imagepath();
    std::vector<char> saved(name.begin(), name.end());
    saved.push_back('\0');
    // Written once, untimed, so that every pass of the loop has a file to load.
    saveimage(saved.data(), saved.size());
    for (auto _ : state) {
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        benchmark::DoNotOptimize(loadimage(buffer.data(), buffer.size()));
    }
    unlink(name.c_str());
    closestartscreen();
}
BENCHMARK(BM_loadimage)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
