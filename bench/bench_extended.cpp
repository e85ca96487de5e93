#include <benchmark/benchmark.h>

#include "bench/benchshared.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "surface/extended.h"
#include "surface/surface.h"
#include "view/view.h"

// One frame's wireframe samples computed with the x87's long double and with softextended in
// the same run: the evaluation, the projection and the pixel mapping of the programs, written
// once for either type, procedure for procedure (the degrees read at run time, as in the
// programs). Before timing, each type's frame must give
// the checksum of the build's own geometry code, so the two stay the programs' arithmetic.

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

// The threshold as the programs hold it: a constant the compiler folds for long double, an
// object initialised at start-up for softextended.
template <typename real>
const real smallvalue = real(0.001);

template <typename real>
struct geometry {
    struct vector {
        real x, y, z;
    };
    real net[3][3][3];         // [i][j][coordinate]
    int16_t degreem, degreen;  // read at run time, as the programs read them
    real zero;                 // from memory, as the programs' sums start
    vector normal, eye, origin, right, up;
    real planeconst, scale, centerx, centery;

    static real fromextended(extended value) { return realfrombits<real>(bitsofextended(value)); }
    static vector fromextended(const vector3& value) {
        return {fromextended(value.x), fromextended(value.y), fromextended(value.z)};
    }

    // The build's state after start-up, bit for bit.
    void load() {
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                net[i][j][0] = fromextended(controlnet()[i][j].x);
                net[i][j][1] = fromextended(controlnet()[i][j].y);
                net[i][j][2] = fromextended(controlnet()[i][j].z);
            }
        }
        degreem = degreeu();
        degreen = degreev();
        zero = 0;
        normal = fromextended(planenormal());
        eye = fromextended(eyepoint());
        origin = fromextended(planeorigin());
        right = fromextended(screenright());
        up = fromextended(screenup());
        planeconst = fromextended(::planeconst());
        scale = fromextended(::scale());
        centerx = fromextended(::centerx());
        centery = fromextended(::centery());
    }

    __attribute__((noinline)) static real binomial(int16_t n, int16_t k) {
        if (n < 0 || k < 0 || n < k) {
            return 0;
        }
        if (n - k < k) {
            k = int16_t(n - k);
        }
        real result = 1;
        real c = 1;
        while (c <= real(k)) {
            real d = real(int16_t(n - k));
            real term = (d + c) / c;
            result = result * term;
            c = c + 1;
        }
        return result;
    }
    __attribute__((noinline)) real power(real x, real y) const {
        double base = double(x);
        double exponent = double(y);
        if (std::fabs(base) < double(smallvalue<real>) &&
            std::fabs(exponent) < double(smallvalue<real>)) {
            return 1;
        }
        return real(std::pow(base, exponent));
    }
    __attribute__((noinline)) real bernstein(int16_t i, int16_t n, real t) const {
        if (t < 0) {
            return 0;
        }
        if (t > 1) {
            return 0;
        }
        real b = binomial(n, i);
        b = power(t, real(i)) * b;
        return power(1 - t, real(int16_t(n - i))) * b;
    }
    __attribute__((noinline)) real patch(real u, real v, int coordinate) const {
        real sum = zero;
        for (int16_t i = 0; i <= degreem; i++) {
            for (int16_t j = 0; j <= degreen; j++) {
                real a = bernstein(i, degreem, u);
                real p = a * net[i][j][coordinate];
                real b = bernstein(j, degreen, v);
                sum = sum + b * p;
            }
        }
        return sum;
    }
    __attribute__((noinline)) void project(real x, real y, real z, real* h, real* v) const {
        const vector& n = normal;
        const vector& f = eye;
        const vector& p0 = origin;
        real num = ((n.x * x + n.y * y) + n.z * z) + planeconst;
        real den = ((n.x * f.x + n.y * f.y) + n.z * f.z) + planeconst;
        real t = 1 / (1 - num / den);
        real xp = (x - f.x) * t + f.x;
        real yp = (y - f.y) * t + f.y;
        real zp = (z - f.z) * t + f.z;
        *h = ((xp - p0.x) * right.x + (yp - p0.y) * right.y) + (zp - p0.z) * right.z;
        *v = ((xp - p0.x) * up.x + (yp - p0.y) * up.y) + (zp - p0.z) * up.z;
    }
    static int16_t coordinate(real value) {
        int16_t low = 0;
        return lowsixteenbits(value, &low) ? low : int16_t(-32768);
    }
    int32_t sample(real u, real v) const {
        real x = patch(u, v, 0);
        real y = patch(u, v, 1);
        real z = patch(u, v, 2);
        real h, w;
        project(x, y, z, &h, &w);
        return coordinate(h * scale + centerx) + coordinate(centery - w * scale);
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
