#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/viewer.h"
#include "surface/surface.h"
#include "view/view.h"

// What several benchmarks share: whether the run is a smoke run, the viewer's start state
// without a screen, and a main that takes one flag of the benchmark's own before Google
// Benchmark sees the rest.

// Whether this is a smoke run (CTest's, which only shows that the benchmark still works, with
// BEZIER_BENCH_SMOKE set): the benchmarks that run the programs then run them less.
inline bool smokerun() {
    return std::getenv("BEZIER_BENCH_SMOKE") != nullptr;
}

// The viewer's start state (the raised-centre 3 x 3 net, the fixed view at scale 40) with
// the centre of a 640 x 480 screen, which is not opened.
inline void benchstartstate() {
    resetsurface();
    resetview();
    setdrawingparameters();
    setstartstate();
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
