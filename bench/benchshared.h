#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "surface/surface.h"
#include "view/view.h"

// What several benchmarks share: the viewer's start state without a screen, and a main that
// takes one flag of the benchmark's own before Google Benchmark sees the rest.

// The raised-centre 3 x 3 net and the fixed view at scale 40 on a 640 x 480 screen.
inline void benchstartstate() {
    resetsurface();
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            controlnet()[i][j] = controlpoint{extended(5 * (i - 1)), extended(5 * (j - 1)), 1};
        }
    }
    controlnet()[1][1].z = 11;
    degreeu() = 2;
    degreev() = 2;
    resetview();
    setupview();
    scale() = 40;
    centerx() = 319;
    centery() = 239;
}

// Runs the benchmarks; an argument that starts with flag (for example "--soak_keys=") is
// given to take, as the text after the flag.
template <typename taker>
int runbenchmarks(int argc, char** argv, const char* flag, taker take) {
    std::vector<char*> rest;
    size_t flaglength = std::strlen(flag);
    for (int k = 0; k < argc; k++) {
        if (std::strncmp(argv[k], flag, flaglength) == 0) {
            take(argv[k] + flaglength);
        } else {
            rest.push_back(argv[k]);
        }
    }
    int restcount = static_cast<int>(rest.size());
    benchmark::Initialize(&restcount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
