#include <benchmark/benchmark.h>

#include "bench/benchshared.h"

#include <cstdint>

#include "surface/surface.h"
#include "view/view.h"

namespace {

// One sample as the wireframe takes it: three surface functions, the projection and the
// pixel mapping.
pixel sample(extended u, extended v) {
    extended x = surfx(u, v);
    extended y = surfy(u, v);
    extended z = surfz(u, v);
    return projectpixel(x, y, z);
}

// One frame's samples in the wireframe's order: per family 36 curves at accumulated steps of
// 1/35, each curve its start, the steps of 0.09 up to 0.99 and the end at 1 (14 samples).
int32_t framesamples(int64_t* count) {
    const extended lines = 35;
    const extended step = extended(0.09);
    const extended spacing = 1 / lines;
    int32_t checksum = 0;
    for (int family = 0; family < 2; family++) {
        for (extended across = 0; across <= 1 + spacing / 2; across = across + spacing) {
            for (extended along = 0;; along = along + step) {
                bool closing = along > 1;
                extended a = closing ? 1 : along;
                pixel p = family == 0 ? sample(a, across) : sample(across, a);
                checksum = checksum + p.x + p.y;
                *count = *count + 1;
                if (closing) {
                    break;
                }
            }
            pixel start = family == 0 ? sample(0, across) : sample(across, 0);
            checksum = checksum + start.x + start.y;
            *count = *count + 1;
        }
    }
    return checksum;
}

void BM_FrameSamples(benchmark::State& state) {
    benchstartstate();
    int64_t samples = 0;
    for (auto _ : state) {
        int64_t count = 0;
        benchmark::DoNotOptimize(framesamples(&count));
        samples = count;
    }
    state.counters["samples"] = double(samples);
}
BENCHMARK(BM_FrameSamples)->Unit(benchmark::kMillisecond);

void BM_Project(benchmark::State& state) {
    benchstartstate();
    extended x = -5, y = -5, z = 1;
    for (auto _ : state) {
        extended h, v;
        benchmark::DoNotOptimize(x);
        project(x, y, z, &h, &v);
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_Project);

}  // namespace

BENCHMARK_MAIN();
