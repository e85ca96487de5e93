#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "surface/decimal.h"
#include "surface/netfile.h"
#include "surface/surface.h"

// Any bytes as a net file: the reader either gives all nine points or names a line (never
// past the text's last) and leaves the net as it was; and a net it gives, printed as the
// report prints it, reads back to the same bits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    controlnettype net = {};
    netproblem problem;
    if (!readnet(text, &net, &problem)) {
        size_t lines = 1;
        for (char c : text) {
            lines += c == '\n' ? 1 : 0;
        }
        if (problem.line > lines || problem.what.empty()) {
            std::abort();
        }
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                if (bitsofextended(net[i][j].x).significand != 0) {
                    std::abort();
                }
            }
        }
        return 0;
    }
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            for (extended controlpoint::*c :
                 {&controlpoint::x, &controlpoint::y, &controlpoint::z}) {
                std::string printed = fixedoneplace(net[i][j].*c);
                size_t first = printed.find_first_not_of(' ');
                extended again = 0, once = 0;
                // The report rounds to tenths: what it prints reads back to what it printed.
                if (!extendedfromdecimal(printed.substr(first), &once) ||
                    fixedoneplace(once) != printed ||
                    !extendedfromdecimal(fixedoneplace(once).substr(first), &again) ||
                    bitsofextended(again).significand != bitsofextended(once).significand) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
