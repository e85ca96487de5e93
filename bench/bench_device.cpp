/*
 * Times the drawing and clearing of one wireframe-sized frame on the headless device. The segments
 * are computed once, before the timed loop, so their sines cost nothing in the result. The device
 * is started before graphics open, and the two are closed in reverse order.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "device/device.h"
#include "device/graphics.h"

namespace {

struct segment {
    int16_t x1, y1, x2, y2;
};

// A frame's worth of wireframe: 72 curves of 13 short segments each (936 lines), wavy
// polylines across the middle of the screen, as the surface of the viewer draws them.
std::vector<segment> wireframe() {
    std::vector<segment> lines;
    for (int curve = 0; curve < 72; curve++) {
        bool across = curve < 36;
        // The remainder restarts the spacing for the second family: curves 1 and 37 both get 7.
        double offset = (curve % 36) * 7.0;
        double previousx = 0, previousy = 0;
        for (int step = 0; step <= 13; step++) {
            double t = step / 13.0;
            // Runs from 120 to 520; less 60, it spans 60 to 460 for the downward curves.
            double along = 120 + 400 * t;
            double wave = 30 * std::sin(6.0 * t + curve * 0.3);
            double x = across ? along : 200 + offset + wave;
            double y = across ? 110 + offset + wave : along - 60;
            // Step 0 only sets the previous point, so 14 points give 13 segments.
            if (step > 0) {
                lines.push_back({static_cast<int16_t>(previousx), static_cast<int16_t>(previousy),
                                 static_cast<int16_t>(x), static_cast<int16_t>(y)});
            }
            previousx = x, previousy = y;
        }
    }
    return lines;
}

void typicalframe(benchmark::State& state) {
    devicesettings settings;
    settings.device = "headless";
    startdevice(settings);
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    std::vector<segment> lines = wireframe();
    setcolor(1);
    for (auto _ : state) {
        for (const segment& s : lines) {
            line(s.x1, s.y1, s.x2, s.y2);
        }
        cleardevice();
        // Reading a pixel gives the loop a result the compiler must keep.
        benchmark::DoNotOptimize(screenpixels()[240 * 640 + 320]);
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    closegraph();
    stopdevice();
}
BENCHMARK(typicalframe)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
