#include <benchmark/benchmark.h>

#include "bench/benchshared.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "surface/extended.h"
#include "surface/surface.h"
#include "view/view.h"

// One frame's wireframe samples computed with the x87's long double and with softextended in
// the same run, by the programs' own evaluation, projection and pixel mapping (the
// templates of surface/evaluation.h and view/projection.h) on either type: each coordinate,
// the projection and the mapping one call each, as the programs make them. Before timing,
// each type's frame must give the checksum of the build's own geometry code.

namespace {

template <typename real>
real realfrombits(extendedbits bits);
template <>
long double realfrombits<long double>(extendedbits bits) {
    return hardwarefrombits(bits);
}
template <>
softextended realfrombits<softextended>(extendedbits bits) {
    return softextended::frombits(bits);
}

template <typename real>
struct geometry {
    pointof<real> net[netsize][netsize];
    int16_t degreem, degreen;  // read at run time, as the programs read them
    projectionof<real> view;
    real scale, centerx, centery;

    static real fromextended(extended value) { return realfrombits<real>(bitsofextended(value)); }
    static vectorof<real> fromextended(const vector3& value) {
        return {fromextended(value.x), fromextended(value.y), fromextended(value.z)};
    }

    // The build's state after start-up, bit for bit.
    void load() {
        for (int i = 0; i < netsize; i++) {
            for (int j = 0; j < netsize; j++) {
                const controlpoint& point = controlnet()[i][j];
                net[i][j] = {fromextended(point.x), fromextended(point.y), fromextended(point.z)};
            }
        }
        degreem = degreeu();
        degreen = degreev();
        view.normal = fromextended(planenormal());
        view.eye = fromextended(eyepoint());
        view.origin = fromextended(planeorigin());
        view.right = fromextended(screenright());
        view.up = fromextended(screenup());
        view.planeconst = fromextended(::planeconst());
        scale = fromextended(::scale());
        centerx = fromextended(::centerx());
        centery = fromextended(::centery());
    }

    // One out-of-line function per coordinate, as the programs' patchx, patchy and patchz.
    template <real pointof<real>::*coordinate>
    __attribute__((noinline)) real patch(real u, real v) const {
        return patchof(net, degreem, degreen, u, v, coordinate);
    }
    __attribute__((noinline)) void project(real x, real y, real z, real* h, real* w) const {
        projectof(view, x, y, z, h, w);
    }
    __attribute__((noinline)) pixel mappixel(real h, real w) const {
        return mappixelof(h, w, scale, centerx, centery);
    }
    int32_t sample(real u, real v) const {
        real x = patch<&pointof<real>::x>(u, v);
        real y = patch<&pointof<real>::y>(u, v);
        real z = patch<&pointof<real>::z>(u, v);
        real h, w;
        project(x, y, z, &h, &w);
        const pixel p = mappixel(h, w);
        return int32_t(p.x) + p.y;
    }
    // The wireframe's samples in its order: per family 36 curves at accumulated steps of 1/35,
    // each curve its start, the steps of 0.09 up to 0.99 and the end at 1.
    int32_t frame() const {
        const real lines = 35;
        const real step = 0.09;
        const real spacing = 1 / lines;
        int32_t checksum = 0;
        for (int family = 0; family < 2; family++) {
            for (real across = 0; across <= 1 + spacing / 2; across = across + spacing) {
                checksum = checksum + (family == 0 ? sample(0, across) : sample(across, 0));
                for (real along = 0; along <= 1; along = along + step) {
                    checksum =
                        checksum + (family == 0 ? sample(along, across) : sample(across, along));
                }
                checksum = checksum + (family == 0 ? sample(1, across) : sample(across, 1));
            }
        }
        return checksum;
    }
};

// The same frame through the build's own surface functions, projection and pixel mapping.
int32_t buildframe() {
    const extended spacing = 1 / extended(35);
    int32_t checksum = 0;
    auto sample = [](extended u, extended v) {
        extended h, w;
        project(surfx(u, v), surfy(u, v), surfz(u, v), &h, &w);
        const pixel p = mappixel(h, w);
        return int32_t(p.x) + p.y;
    };
    for (int family = 0; family < 2; family++) {
        for (extended across = 0; across <= 1 + spacing / 2; across = across + spacing) {
            checksum = checksum + (family == 0 ? sample(0, across) : sample(across, 0));
            for (extended along = 0; along <= 1; along = along + extended(0.09)) {
                checksum = checksum + (family == 0 ? sample(along, across) : sample(across, along));
            }
            checksum = checksum + (family == 0 ? sample(1, across) : sample(across, 1));
        }
    }
    return checksum;
}

template <typename real>
void BM_FrameSamplesWith(benchmark::State& state) {
    benchstartstate();
    geometry<real> frame;
    frame.load();
    const int32_t expected = buildframe();
    if (frame.frame() != expected) {
        std::fprintf(stderr, "bench_extended: this type's frame is not the build's frame\n");
        std::exit(1);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.frame());
    }
}
void BM_FrameSamplesHardware(benchmark::State& state) {
    BM_FrameSamplesWith<long double>(state);
}
void BM_FrameSamplesSoft(benchmark::State& state) {
    BM_FrameSamplesWith<softextended>(state);
}
BENCHMARK(BM_FrameSamplesHardware)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSamplesSoft)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
