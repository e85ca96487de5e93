#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/frame.h"
#include "app/viewer.h"
#include "device/device.h"
#include "device/graphics.h"

namespace {

// The viewer's key loop on the headless device, without trace or frame files: every key is
// applied, the screen cleared and the whole frame drawn again, as after a real key press.

// Twenty keys that come back to the start state, so the replay can go on for ever: points
// raised and lowered, zoom, plane normal, colours, axes and numbers.
const uint8_t keycycle[20] = {108, 77,  73, 61, 62,  80, 60, 98, 75,  81,
                              72,  122, 59, 59, 104, 94, 60, 62, 111, 101};

void startheadless() {
    static bool started = false;
    if (started) {
        return;
    }
    devicesettings settings;
    settings.device = "headless";
    if (startdevice(settings) != -1 || opengraphics() != 1) {
        std::fprintf(stderr, "the headless device cannot be opened\n");
        std::exit(1);
    }
    setdrawingparameters();
    setstartstate();
    started = true;
}

void BM_ViewerKeys(benchmark::State& state) {
    startheadless();
    const int keys = 500;
    int16_t showaxes = 1;
    int16_t shownumbers = 1;
    drawframe(showaxes, &shownumbers);
    for (auto _ : state) {
        for (int k = 0; k < keys; k++) {
            applykey(keycycle[k % 20], &showaxes, &shownumbers);
            cleardevice();
            drawframe(showaxes, &shownumbers);
        }
        benchmark::DoNotOptimize(screenpixels());
    }
    state.counters["frame"] = benchmark::Counter(
        keys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ViewerKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
