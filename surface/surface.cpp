#include "surface/surface.h"

#include <cmath>

// The net and degrees live for the whole run; the key loop sets and edits them, every
// evaluation below reads them afresh so that an edit shows in the next frame.
static controlnettype thecontrolnet;
static int16_t thedegreeu;
static int16_t thedegreev;

controlnettype& controlnet() {
    return thecontrolnet;
}
int16_t& degreeu() {
    return thedegreeu;
}
int16_t& degreev() {
    return thedegreev;
}

void resetsurface() {
    for (int i = 0; i < netsize; i++) {
        for (int j = 0; j < netsize; j++) {
            thecontrolnet[i][j] = controlpoint{0, 0, 0};
        }
    }
    thedegreeu = 0;
    thedegreev = 0;
}

const extended zeroeps = extended(0.001);
// The guard's threshold as the double it is compared as, known when the program is built.
static constexpr double zeroepsdouble = 0.001;

// The factors (n - k + c) / c are multiplied in increasing c, each one rounded quotient,
// so every coefficient the net can need (n <= 9) comes out as the exact integer.
extended binomial(int16_t n, int16_t k) {
    if (n < 0 || k < 0 || n < k) {
        return 0;
    }
    if (n - k < k) {
        k = int16_t(n - k);
    }
    extended result = 1;
    extended c = 1;
    while (c <= extended(k)) {
        extended d = extended(int16_t(n - k));
        extended term = (d + c) / c;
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
extended power(extended x, extended y) {
    double base = double(x);
    double exponent = double(y);
    if (std::fabs(base) < zeroepsdouble && std::fabs(exponent) < zeroepsdouble) {
        return 1;
    }
    if (exponent == 0) {
        return 1;
    }
    if (exponent == 1 && !std::isnan(base)) {
        return extended(base);
    }
    return extended(std::pow(base, exponent));
}

// Outside [0, 1] the basis is zero, so the patch collapses to the world origin there.
extended bernstein(int16_t i, int16_t n, extended t) {
    if (t < 0) {
        return 0;
    }
    if (t > 1) {
        return 0;
    }
    extended b = binomial(n, i);
    b = power(t, extended(i)) * b;
    return power(1 - t, extended(int16_t(n - i))) * b;
}

// Degrees beyond the net's capacity are outside the contract; the loops still stop at the
// edge of the net so that such a call cannot read past it.
static int16_t lastindex(int16_t degree) {
    return degree < netsize ? degree : netsize - 1;
}

// Direct evaluation, nothing kept between calls: each term is (B(i, m, u) * coordinate) *
// B(j, n, v), summed in row order i, then j.
static extended patch(const controlnettype& net, int16_t m, int16_t n, extended u, extended v,
                      extended controlpoint::*coordinate) {
    extended sum = 0;
    int16_t lasti = lastindex(m);
    int16_t lastj = lastindex(n);
    for (int16_t i = 0; i <= lasti; i++) {
        for (int16_t j = 0; j <= lastj; j++) {
            extended a = bernstein(i, m, u);
            extended p = a * (net[i][j].*coordinate);
            extended b = bernstein(j, n, v);
            sum = sum + b * p;
        }
    }
    return sum;
}

extended patchx(const controlnettype& net, int16_t m, int16_t n, extended u, extended v) {
    return patch(net, m, n, u, v, &controlpoint::x);
}

extended patchy(const controlnettype& net, int16_t m, int16_t n, extended u, extended v) {
    return patch(net, m, n, u, v, &controlpoint::y);
}

extended patchz(const controlnettype& net, int16_t m, int16_t n, extended u, extended v) {
    return patch(net, m, n, u, v, &controlpoint::z);
}

extended surfx(extended u, extended v) {
    return patchx(controlnet(), degreeu(), degreev(), u, v);
}

extended surfy(extended u, extended v) {
    return patchy(controlnet(), degreeu(), degreev(), u, v);
}

extended surfz(extended u, extended v) {
    return patchz(controlnet(), degreeu(), degreev(), u, v);
}
