#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "bench/benchshared.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// A long run of the real program: bezierview on the headless device, its keys random bytes
// fed through standard input, as a user who never stops pressing keys. What must hold over
// the run is that nothing grows: the resident memory stays flat and every slice of keys
// costs the same time per frame. The closing report must still show the z values that the
// keys imply. `--soak_keys=N` sets the length (make soak: one million); the default is a
// short run for the smoke test.

namespace {

long soakkeys = 400;
const int slicecount = 10;

// What one key does to the state the report shows, followed apart from the program: the z
// of the nine points, counted in whole units.
struct keymodel {
    int64_t z[9] = {1, 1, 1, 1, 11, 1, 1, 1, 1};
    bool ended = false;
    void apply(uint8_t code) {
        if (code >= 94 && code <= 102) {
            z[code - 94] -= 1;
        } else if (code >= 104 && code <= 112) {
            z[code - 104] += 1;
        } else if (code == 27) {
            ended = true;
        }
    }
};

// Random codes, Esc left out so that only the last key ends the run. The help screen takes
// the first code; a 0 takes the code after it as its second code.
std::vector<uint8_t> randomkeys(long count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> code(0, 254);
    std::vector<uint8_t> keys;
    keys.reserve(static_cast<size_t>(count) + 1);
    for (long k = 0; k < count; k++) {
        int c = code(random);
        keys.push_back(static_cast<uint8_t>(c >= 27 ? c + 1 : c));
    }
    keys.push_back(27);
    return keys;
}

// Frames drawn for each slice of the key bytes, and the z values at the end, as the key
// loop takes the bytes: one for the help screen, then one key (one or two bytes) per frame.
std::vector<long> framesperslice(const std::vector<uint8_t>& keys, size_t slicebytes,
                                 keymodel* model) {
    std::vector<long> frames((keys.size() + slicebytes - 1) / slicebytes, 0);
    size_t k = 1;
    while (k < keys.size() && !model->ended) {
        frames[k / slicebytes]++;
        uint8_t code = keys[k++];
        if (code == 0 && k < keys.size()) {
            code = keys[k++];
        }
        model->apply(code);
    }
    return frames;
}

std::string expectedreport(const keymodel& model) {
    std::string report = "Os ultimos pontos de controle mostrados sao:\n";
    for (int n = 0; n < 9; n++) {
        char line[96];
        std::string z = std::to_string(model.z[n]) + ".0";
        std::snprintf(line, sizeof line, "\n    P[%d][%d] = (%5s, %5s, %5s)", n / 3, n % 3,
                      (std::to_string(5 * (n / 3 - 1)) + ".0").c_str(),
                      (std::to_string(5 * (n % 3 - 1)) + ".0").c_str(), z.c_str());
        report += line;
    }
    return report;
}

long statuskilobytes(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, std::strlen(field), field) == 0) {
            return std::atol(line.c_str() + std::strlen(field));
        }
    }
    return -1;
}

struct child {
    pid_t pid = -1;
    int keys = -1;  // write end of its standard input
};

// The program with a pipe as standard input and its standard output in a file.
child startviewer(const std::string& reportpath) {
    int pipeends[2];
    if (pipe(pipeends) != 0) {
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeends[0], 0);
        int report = open(reportpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(report, 1);
        close(pipeends[0]);
        close(pipeends[1]);
        execl(BEZIER_BINARY_DIR "/bezierview", "bezierview", "--device", "headless",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeends[0]);
    return {pid, pipeends[1]};
}

// Waits until the program has read every key written so far: the slice is then drawn up to
// its last frame, so the time between two drains is the slice's own.
void waitdrained(int fd) {
    int pending = 1;
    while (ioctl(fd, FIONREAD, &pending) == 0 && pending > 0) {
        usleep(1000);
    }
}

bool writeall(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::string readfile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void BM_Soak(benchmark::State& state) {
    signal(SIGPIPE, SIG_IGN);
    std::vector<uint8_t> keys = randomkeys(soakkeys, 20261230);
    size_t slicebytes = (keys.size() + slicecount - 1) / slicecount;
    keymodel model;
    std::vector<long> frames = framesperslice(keys, slicebytes, &model);
    std::string reportpath = "/tmp/bench_soak_report." + std::to_string(getpid());
    for (auto _ : state) {
        child viewer = startviewer(reportpath);
        if (viewer.pid < 0) {
            state.SkipWithError("cannot start bezierview");
            return;
        }
        std::vector<double> slicems;
        std::vector<long> slicerss;
        auto start = std::chrono::steady_clock::now();
        bool fed = true;
        for (size_t first = 0; first < keys.size() && fed; first += slicebytes) {
            size_t count = std::min(slicebytes, keys.size() - first);
            fed = writeall(viewer.keys, keys.data() + first, count);
            waitdrained(viewer.keys);
            auto now = std::chrono::steady_clock::now();
            slicems.push_back(std::chrono::duration<double, std::milli>(now - start).count());
            slicerss.push_back(statuskilobytes(viewer.pid, "VmRSS:"));
            start = now;
        }
        close(viewer.keys);
        int status = 0;
        struct rusage usage = {};
        wait4(viewer.pid, &status, 0, &usage);
        if (!fed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("bezierview did not take every key and end with status 0");
            return;
        }
        if (readfile(reportpath).find(expectedreport(model)) == std::string::npos) {
            state.SkipWithError("the closing report does not show the z values of the keys");
            return;
        }
        double fastest = 0, slowest = 0;
        for (size_t s = 0; s < slicems.size(); s++) {
            // The first slice also holds the start-up, the last the closing report.
            double perframe = frames[s] > 0 ? slicems[s] / frames[s] : 0;
            std::string rss = slicerss[s] >= 0 ? std::to_string(slicerss[s]) + " kB" : "(ended)";
            std::fprintf(stderr, "slice %zu: %ld frames, %.3f ms per frame, VmRSS %s\n", s + 1,
                         frames[s], perframe, rss.c_str());
            if (s > 0 && s + 1 < slicems.size()) {
                fastest = fastest == 0 ? perframe : std::min(fastest, perframe);
                slowest = std::max(slowest, perframe);
            }
        }
        state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;
        state.counters["ms_per_frame_fastest_slice"] = fastest;
        state.counters["ms_per_frame_slowest_slice"] = slowest;
        long total = 0;
        for (long f : frames) {
            total += f;
        }
        state.counters["frames"] = double(total);
    }
    unlink(reportpath.c_str());
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return runbenchmarks(argc, argv,
                         "--soak_keys=", [](const char* value) { soakkeys = std::atol(value); });
}
