#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/viewer.h"
#include "device/device.h"
#include "device/system/safefile.h"
#include "draw/draw.h"
#include "surface/surface.h"
#include "tests/extendedcases.h"
#include "tests/startstate.h"

// Prints tables of numbers that must come out the same on every processor, one line a case,
// for a byte-for-byte comparison of two builds:
//   numbertables pow       the C library's pow for every base the renderers' parameter
//                          loops give the Bernstein basis (each parameter and its
//                          complement, rounded to double) and the whole exponents 0 to 2
//   numbertables extended  every operation of the extended real over the hard cases and
//                          over random operands, as 80-bit patterns

using namespace extendedcases;

namespace {

// The parameters each renderer passes to its surface functions, collected by surface
// functions that record and return the origin.
std::set<std::pair<uint64_t, uint16_t>> parameters;

void recordparameter(extended t) {
    const extendedbits bits = bitsofextended(t);
    parameters.insert({bits.significand, bits.signexponent});
}

extended recordingsurface(extended u, extended v) {
    recordparameter(u);
    recordparameter(v);
    return 0;
}

// A headless VGA screen, opened as the viewer opens its screen.
bool openheadlessscreen() {
    devicesettings settings;
    settings.device = "headless";
    return startdevice(settings) == -1 && opengraphics() == 1;
}

uint64_t doublebits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The exponents come from a volatile table so that no compiler turns pow(x, 2) into x * x.
volatile double exponents[] = {0, 1, 2};

int printpowtable() {
    if (!openheadlessscreen()) {
        std::fprintf(stderr, "numbertables: the headless screen did not open\n");
        return 1;
    }
    viewerstartstate();
    const surfacefunction f = recordingsurface;
    meshsurface(f, f, f, 0, 1, 0, 1);
    dotsurface(f, f, f, 0, 1, 0, 1);
    shadesurface(f, f, f, 0, 1, 0, 1, 14, 1, 0);
    cellsurface(f, f, f, 0, 1, 0, 1);
    // The basis takes t and 1 - t, formed in extended precision, only for t within [0, 1].
    std::set<uint64_t> bases;
    for (const auto& parameter : parameters) {
        const extended t = extendedfrombits(extendedbits{parameter.first, parameter.second});
        if (t < 0 || t > 1) {
            continue;
        }
        bases.insert(doublebits(double(t)));
        bases.insert(doublebits(double(1 - t)));
    }
    for (uint64_t basebits : bases) {
        double base;
        std::memcpy(&base, &basebits, sizeof base);
        for (int k = 0; k < 3; k++) {
            const double exponent = exponents[k];
            std::printf("%016llx %g %016llx\n", static_cast<unsigned long long>(basebits), exponent,
                        static_cast<unsigned long long>(doublebits(std::pow(base, exponent))));
        }
    }
    return 0;
}

void printcase(const char* name, extendedbits a, extendedbits b, extended result) {
    std::printf("%s %s %s = %s\n", show(a).c_str(), name, show(b).c_str(),
                show(bitsofextended(result)).c_str());
}

void printoperations(extendedbits a, extendedbits b) {
    const extended x = extendedfrombits(a);
    const extended y = extendedfrombits(b);
    printcase("+", a, b, x + y);
    printcase("-", a, b, x - y);
    printcase("*", a, b, x * y);
    printcase("/", a, b, x / y);
    std::printf("%d%d%d%d%d%d\n", x<y, x <= y, x == y, x != y, x> y, x >= y);
}

void printconversions(extendedbits a) {
    const extended x = extendedfrombits(a);
    int16_t low = 0;
    const bool finite = lowsixteenbits(x, &low);
    std::printf("%s: -%s double %016llx pixel %d %d\n", show(a).c_str(),
                show(bitsofextended(-x)).c_str(),
                static_cast<unsigned long long>(doublebits(double(x))), finite ? 1 : 0, low);
    const uint16_t field = a.signexponent & 0x7FFF;
    if (field < 0x3FFF + 200) {
        std::printf("\"%s\"\n", fixedoneplace(x).c_str());
    }
}

int printextendedtable() {
    const std::vector<extendedbits> cases = hardcases();
    for (extendedbits a : cases) {
        for (extendedbits b : cases) {
            printoperations(a, b);
        }
        printconversions(a);
    }
    randomextended random(1230);
    for (int k = 0; k < 20000; k++) {
        const extendedbits a = random.next();
        const extendedbits b = (k % 2) == 0 ? random.next() : random.near(a);
        printoperations(a, b);
        printconversions(a);
    }
    for (int k = 0; k < 2000; k++) {
        const double value = double(int32_t(uint32_t(random.raw()))) / 64;
        const int32_t whole = int32_t(uint32_t(random.raw() >> (random.raw() % 32)));
        const uint64_t rawbits = random.raw();
        double raw;
        std::memcpy(&raw, &rawbits, sizeof raw);
        std::printf("%s %s %s\n", show(bitsofextended(extended(value))).c_str(),
                    show(bitsofextended(extended(whole))).c_str(),
                    show(bitsofextended(extended(raw))).c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    keepstandardstreams();  // the tables' bytes as they are, on Windows too
    if (argc == 2 && std::strcmp(argv[1], "pow") == 0) {
        return printpowtable();
    }
    if (argc == 2 && std::strcmp(argv[1], "extended") == 0) {
        return printextendedtable();
    }
    std::fprintf(stderr, "usage: numbertables pow|extended\n");
    return 2;
}
