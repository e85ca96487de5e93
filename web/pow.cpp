#include <cmath>

// The WebAssembly programs' pow: the C library's for every exponent but 0 and 1, whose
// results are exact in any C library worth the name (x to the 0 is 1 for every x, x to the 1
// is x, which a pow with less than one unit of error cannot miss). Two of every three calls
// of the Bernstein basis have these exponents, and skipping the library's logarithm and
// exponential for them makes a frame about a tenth faster. Linked with --wrap=pow.

extern "C" double __real_pow(double base, double exponent);

extern "C" double __wrap_pow(double base, double exponent) {
    if (exponent == 0) {
        return 1;
    }
    if (exponent == 1 && !std::isnan(base)) {
        return base;
    }
    return __real_pow(base, exponent);
}
