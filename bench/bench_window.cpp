#include <SDL.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/frame.h"
#include "app/viewer.h"
#include "device/contract/backend.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/headless/headless.h"
#include "device/system/signals.h"
#include "device/window/window.h"
#include "tests/xserver.h"

// The viewer's key loop in a real window on a private X server (Xvfb): a key event goes into
// SDL's queue, the window device reads it, the viewer applies it and draws the frame, and
// the window shows it. Timed per key, from the key's arrival to the frame on the display,
// against the same keys and frames on the headless device.

namespace {

xserver benchserver;

void stopbenchserver() {
    stopprogram(&benchserver.pid);
}

void startbenchserver() {
    benchserver = startxserver();
    if (benchserver.display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        std::exit(1);
    }
    setenv("DISPLAY", benchserver.display.c_str(), 1);
    std::atexit(stopbenchserver);
}

// Twenty keys that come back to the start state: points raised and lowered, zoom, plane
// normal, colours, axes and numbers, one letter.
struct keypress {
    SDL_Scancode scancode;
    Uint16 mod;
    uint8_t code;
};
const keypress keycycle[20] = {
    {SDL_SCANCODE_F5, KMOD_LALT, 108}, {SDL_SCANCODE_RIGHT, 0, 77},
    {SDL_SCANCODE_PAGEUP, 0, 73},      {SDL_SCANCODE_F3, 0, 61},
    {SDL_SCANCODE_F4, 0, 62},          {SDL_SCANCODE_DOWN, 0, 80},
    {SDL_SCANCODE_F2, 0, 60},          {SDL_SCANCODE_F5, KMOD_LCTRL, 98},
    {SDL_SCANCODE_LEFT, 0, 75},        {SDL_SCANCODE_PAGEDOWN, 0, 81},
    {SDL_SCANCODE_UP, 0, 72},          {SDL_SCANCODE_Z, 0, 'z'},
    {SDL_SCANCODE_F1, 0, 59},          {SDL_SCANCODE_F1, 0, 59},
    {SDL_SCANCODE_F1, KMOD_LALT, 104}, {SDL_SCANCODE_F1, KMOD_LCTRL, 94},
    {SDL_SCANCODE_F2, 0, 60},          {SDL_SCANCODE_F4, 0, 62},
    {SDL_SCANCODE_F8, KMOD_LALT, 111}, {SDL_SCANCODE_F8, KMOD_LCTRL, 101},
};

void pushkey(const keypress& key) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = key.scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key.scancode);
    event.key.keysym.mod = key.mod;
    SDL_PushEvent(&event);
    if (key.scancode == SDL_SCANCODE_Z) {
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "z");
        SDL_PushEvent(&event);
    }
}

void opendevice(const char* device) {
    devicesettings settings;
    settings.device = device;
    if (startdevice(settings) != -1 || opengraphics() != 1) {
        std::fprintf(stderr, "the %s device cannot be opened\n", device);
        std::exit(1);
    }
    setdrawingparameters();
    setstartstate();
}

void closedevice() {
    closegraph();
    stopdevice();
}

double milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void report(benchmark::State& state, const std::vector<double>& times) {
    state.counters["median_ms"] = percentile(times, 0.5);
    state.counters["p95_ms"] = percentile(times, 0.95);
}

const int keys = 200;

// The same keys and frames without a display: the time the window is measured against.
void BM_HeadlessKeyToFrame(benchmark::State& state) {
    opendevice("headless");
    std::vector<double> times;
    int16_t showaxes = 1;
    int16_t shownumbers = 1;
    drawframe(showaxes, &shownumbers);
    for (auto _ : state) {
        for (int k = 0; k < keys; ++k) {
            auto start = std::chrono::steady_clock::now();
            applykey(keycycle[k % 20].code, &showaxes, &shownumbers);
            cleardevice();
            drawframe(showaxes, &shownumbers);
            headlessbackend.present(screenpixels());
            times.push_back(milliseconds(start));
        }
    }
    report(state, times);
    closedevice();
}
BENCHMARK(BM_HeadlessKeyToFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// From the key event in the queue to the frame sent to the X server and acknowledged. The
// drawing of each frame is timed on its own too, so that the window's share is measured
// against the same frames in the same run, whatever else the machine is doing.
void BM_WindowKeyToFrame(benchmark::State& state) {
    opendevice("window");
    std::vector<double> times;
    std::vector<double> drawing;
    std::vector<double> reading;
    std::vector<double> presenting;
    int16_t showaxes = 1;
    int16_t shownumbers = 1;
    drawframe(showaxes, &shownumbers);
    windowbackend.present(screenpixels());
    for (auto _ : state) {
        for (int k = 0; k < keys; ++k) {
            const keypress& key = keycycle[k % 20];
            auto start = std::chrono::steady_clock::now();
            pushkey(key);
            int code = windowbackend.readkey();
            reading.push_back(milliseconds(start));
            if ((code & 0xFF) != key.code) {
                state.SkipWithError("the window gave another key code");
                break;
            }
            auto drawstart = std::chrono::steady_clock::now();
            applykey(static_cast<uint8_t>(code & 0xFF), &showaxes, &shownumbers);
            cleardevice();
            drawframe(showaxes, &shownumbers);
            drawing.push_back(milliseconds(drawstart));
            auto presentstart = std::chrono::steady_clock::now();
            windowbackend.present(screenpixels());
            presenting.push_back(milliseconds(presentstart));
            times.push_back(milliseconds(start));
        }
    }
    if (!times.empty()) {
        report(state, times);
        state.counters["drawing_median_ms"] = percentile(drawing, 0.5);
        state.counters["reading_median_ms"] = percentile(reading, 0.5);
        state.counters["present_median_ms"] = percentile(presenting, 0.5);
        state.counters["ratio"] = percentile(times, 0.5) / percentile(drawing, 0.5);
    }
    closedevice();
}
BENCHMARK(BM_WindowKeyToFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// From a program with no window to its first frame on the display: SDL and the window
// opened, the view set up and the first frame drawn and shown.
void BM_WindowStartToFirstFrame(benchmark::State& state) {
    std::vector<double> times;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        opendevice("window");
        int16_t shownumbers = 1;
        drawframe(1, &shownumbers);
        windowbackend.present(screenpixels());
        times.push_back(milliseconds(start));
        closedevice();
    }
    report(state, times);
}
BENCHMARK(BM_WindowStartToFirstFrame)->Iterations(10)->Unit(benchmark::kMillisecond);

double processorseconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The processor time of the wait for a key that comes a second later: a wait that sleeps
// until the key takes next to none (target: under 200 ms in the second).
void BM_WindowWaitForKeyProcessor(benchmark::State& state) {
    opendevice("window");
    std::vector<double> used;
    for (auto _ : state) {
        double before = processorseconds();
        std::thread typist([] {
            usleep(1000000);
            pushkey({SDL_SCANCODE_F3, 0, 61});
        });
        int code = windowbackend.readkey();
        used.push_back((processorseconds() - before) * 1000);
        typist.join();
        if ((code & 0xFF) != 61) {
            state.SkipWithError("the window gave another key code");
            break;
        }
    }
    if (!used.empty()) {
        state.counters["processor_ms"] = percentile(used, 0.5);
    }
    closedevice();
}
BENCHMARK(BM_WindowWaitForKeyProcessor)->Iterations(3)->Unit(benchmark::kMillisecond);

// Points DISPLAY at an X server that never answers for the life of the object.
struct silentdisplay {
    silentxserver server;
    std::string saved = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    silentdisplay() { setenv("DISPLAY", server.display.c_str(), 1); }
    ~silentdisplay() { setenv("DISPLAY", saved.c_str(), 1); }
};

// How long the window device waits for a display that accepts the connection and never
// answers before it gives up (by design a bounded wait of about 2 s).
void BM_SilentDisplayGivenUp(benchmark::State& state) {
    silentdisplay silent;
    std::vector<double> times;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (windowbackend.open(640, 480) != 0) {
            state.SkipWithError("a silent display was taken for one that answers");
            break;
        }
        times.push_back(milliseconds(start));
    }
    if (!times.empty()) {
        report(state, times);
    }
}
BENCHMARK(BM_SilentDisplayGivenUp)->Iterations(2)->Unit(benchmark::kMillisecond);

// From a quit signal to the end of the wait for a silent display (target: well under the
// wait's 2 s). A quit stays asked for the rest of the process: this benchmark comes last.
void BM_QuitEndsSilentDisplayWait(benchmark::State& state) {
    silentdisplay silent;
    catchsignals(false);
    const int delayms = 300;
    for (auto _ : state) {
        std::thread sender([] {
            usleep(delayms * 1000);
            kill(getpid(), SIGINT);
        });
        auto start = std::chrono::steady_clock::now();
        int opened = windowbackend.open(640, 480);
        double elapsed = milliseconds(start);
        sender.join();
        if (opened != 0 || !devicequitrequested()) {
            state.SkipWithError(
                ("the quit signal did not end the wait: " + std::string(windowbackend.refusal()))
                    .c_str());
            break;
        }
        state.counters["after_signal_ms"] = elapsed - delayms;
    }
}
BENCHMARK(BM_QuitEndsSilentDisplayWait)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        startbenchserver();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
