// The reference of the start-up benchmark (bench_startup): the same work as
// `bezierview --device headless ...` and `bezierplot ...`, by the same code of the project's
// libraries, in a program that links nothing but the C++ runtime. Its table of backends has
// the headless row only, and it has no PNG writer or reader (nor the zlib under them), so
// frames and PNG files are refused; the benchmark asks for neither.
//   startreference view [bezierview's options]
//   startreference plot [bezierplot's options]

#include <cstring>
#include <string>
#include <vector>

#include "app/plot.h"
#include "app/viewer.h"
#include "device/backends.h"
#include "device/contract/backend.h"
#include "device/headless/headless.h"
#include "device/png/png.h"

const backend* const backends[] = {&headlessbackend};
const int backendcount = 1;

const backend* backendnamed(const char* name) {
    return name != nullptr && std::strcmp(name, "headless") == 0 ? &headlessbackend : nullptr;
}

int16_t writescreenpng(const char*, const uint8_t*, int16_t, int16_t, std::string* error) {
    *error = "no PNG in the start-up reference";
    return 0;
}

int16_t readscreenpng(const char*, std::vector<uint8_t>*, int16_t*, int16_t*, std::string* error,
                      int16_t, int16_t) {
    *error = "no PNG in the start-up reference";
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "view") == 0) {
        return bezierviewprogram(argc - 1, argv + 1);
    }
    if (argc >= 2 && std::strcmp(argv[1], "plot") == 0) {
        return bezierplotprogram(argc - 1, argv + 1);
    }
    return 2;
}
