// Reads pairs of doubles (bit patterns in hexadecimal, one pair a line) from the file named
// first and writes each pair with the C library's pow of it: the same source is built
// natively (glibc) and for WebAssembly (emscripten's libc), and the outputs are compared.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

static double fromhex(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: powvalues PAIRS\n");
        return 2;
    }
    std::FILE* pairs = std::fopen(argv[1], "r");
    if (pairs == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    uint64_t x = 0, y = 0;
    while (std::fscanf(pairs, "%" SCNx64 " %" SCNx64, &x, &y) == 2) {
        double result = std::pow(fromhex(x), fromhex(y));
        uint64_t bits = 0;
        std::memcpy(&bits, &result, sizeof bits);
        std::printf("%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %.17g %.17g %.17g\n", x, y, bits,
                    fromhex(x), fromhex(y), result);
    }
    std::fclose(pairs);
    return 0;
}
