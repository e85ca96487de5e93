#pragma once

#include <cmath>
#include <cstdint>

// The patch's evaluation, written once for a number type with the extended real's
// operations: the programs take it on `extended`, and a benchmark on the x87's long double
// and on softextended side by side. surface.h names the programs' own.

template <typename real>
struct pointof {
    real x, y, z;
};

const int16_t netsize = 10;

// Each is small on the x87 and large on softextended, whose operations are inlined: always
// inlined into the patch's loops, each evaluation is compiled with the loop around it.
#define EVALUATION_INLINE inline __attribute__((always_inline))

// The guard's threshold as the double it is compared as, known when the program is built.
constexpr double zeroepsdouble = 0.001;

// The factors (n - k + c) / c are multiplied in increasing c, each one rounded quotient,
// so every coefficient the net can need (n <= 9) comes out as the exact integer.
template <typename real>
EVALUATION_INLINE real binomialof(int16_t n, int16_t k) {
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

// Both arguments go through double, for the test and for pow. The guard makes 0 to the
// power 0 come out as 1, which the end points of the Bernstein basis rely on. After the
// guard, the exponents 0 and 1 are answered without the library, as any C library answers
// them: pow(x, 0) is 1 for every double a conversion can give (quiet NaN included), pow(x, 1)
// is x for every one but NaN, which goes on to the library (glibc gives a negative NaN back
// positive). Two of every three calls of the basis have these exponents.
template <typename real>
EVALUATION_INLINE real powerofdoubles(double base, double exponent) {
    if (std::fabs(base) < zeroepsdouble && std::fabs(exponent) < zeroepsdouble) {
        return 1;
    }
    if (exponent == 0) {
        return 1;
    }
    if (exponent == 1 && !std::isnan(base)) {
        return real(base);
    }
    return real(std::pow(base, exponent));
}

template <typename real>
EVALUATION_INLINE real powerof(real x, real y) {
    return powerofdoubles<real>(double(x), double(y));
}

// The basis's whole exponent converted to an extended real and that rounded to double:
// both conversions are exact, so the double is the integer's own.
template <typename real>
EVALUATION_INLINE real powerof(real x, int16_t y) {
    return powerofdoubles<real>(double(x), double(y));
}

// Outside [0, 1] the basis is zero, so the patch collapses to the world origin there.
template <typename real>
EVALUATION_INLINE real bernsteinof(int16_t i, int16_t n, real t) {
    if (t < 0) {
        return 0;
    }
    if (t > 1) {
        return 0;
    }
    real b = binomialof<real>(n, i);
    b = powerof(t, i) * b;
    return powerof(1 - t, int16_t(n - i)) * b;
}

// Degrees beyond the net's capacity are outside the contract; the loops still stop at the
// edge of the net so that such a call cannot read past it.
inline int16_t lastnetindex(int16_t degree) {
    return degree < netsize ? degree : netsize - 1;
}

// Direct evaluation, nothing kept between calls: each term is (B(i, m, u) * coordinate) *
// B(j, n, v), summed in row order i, then j. Each B(j, n, v) is computed one term ahead,
// before the term before it is added: its pow then runs while that sum is formed, which takes
// long on the software real. The calls, their values and the order of the sums are the same.
template <typename real>
real patchof(const pointof<real> (&net)[netsize][netsize], int16_t m, int16_t n, real u, real v,
             real pointof<real>::*coordinate) {
    real sum = 0;
    int16_t lasti = lastnetindex(m);
    int16_t lastj = lastnetindex(n);
    if (lastj < 0) {
        return sum;
    }
    for (int16_t i = 0; i <= lasti; i++) {
        real nextb = bernsteinof(int16_t(0), n, v);
        for (int16_t j = 0; j <= lastj; j++) {
            real a = bernsteinof(i, m, u);
            real p = a * (net[i][j].*coordinate);
            real b = nextb;
            if (j < lastj) {
                nextb = bernsteinof(int16_t(j + 1), n, v);
            }
            sum = sum + b * p;
        }
    }
    return sum;
}
