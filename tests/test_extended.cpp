#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "surface/extended.h"
#include "tests/extendedcases.h"

// The software extended real against the x87 itself: every operation over a table of hard
// cases and over random operands of every exponent, compared as 80-bit patterns. Where this
// runs the hardware is at hand (x86-64, x86); the build leaves the file out elsewhere.

namespace {

using namespace extendedcases;

enum operation { add, subtract, multiply, divide };
const char* const operationnames[] = {"+", "-", "*", "/"};

template <typename T>
T apply(operation op, T a, T b) {
    switch (op) {
        case add:
            return a + b;
        case subtract:
            return a - b;
        case multiply:
            return a * b;
        case divide:
            return a / b;
    }
    return a;
}

// Compares one operation; on a mismatch it names the operands and both results.
::testing::AssertionResult agrees(operation op, extendedbits a, extendedbits b) {
    const extendedbits hardware =
        bitsofhardware(apply(op, hardwarefrombits(a), hardwarefrombits(b)));
    const extendedbits soft =
        apply(op, softextended::frombits(a), softextended::frombits(b)).bits();
    if (same(hardware, soft)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << show(a) << " " << operationnames[op] << " " << show(b)
                                         << ": x87 " << show(hardware) << ", soft " << show(soft);
}

::testing::AssertionResult comparesalike(extendedbits a, extendedbits b) {
    const long double x = hardwarefrombits(a);
    const long double y = hardwarefrombits(b);
    const softextended p = softextended::frombits(a);
    const softextended q = softextended::frombits(b);
    const bool hardware[] = {x<y, x <= y, x == y, x != y, x> y, x >= y};
    const bool soft[] = {p<q, p <= q, p == q, p != q, p> q, p >= q};
    const char* const names[] = {"<", "<=", "==", "!=", ">", ">="};
    for (int k = 0; k < 6; k++) {
        if (hardware[k] != soft[k]) {
            return ::testing::AssertionFailure()
                   << show(a) << " " << names[k] << " " << show(b) << ": x87 " << hardware[k];
        }
    }
    return ::testing::AssertionSuccess();
}

uint64_t doublebits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Negation, the conversion to double, the pixel rule and the report's format.
::testing::AssertionResult convertsalike(extendedbits a) {
    const long double x = hardwarefrombits(a);
    const softextended p = softextended::frombits(a);
    if (!same(bitsofhardware(-x), (-p).bits())) {
        return ::testing::AssertionFailure()
               << "-" << show(a) << ": x87 " << show(bitsofhardware(-x)) << ", soft "
               << show((-p).bits());
    }
    const uint64_t hardwaredouble = doublebits(double(x));
    const uint64_t softdouble = doublebits(double(p));
    if (hardwaredouble != softdouble) {
        return ::testing::AssertionFailure() << "double(" << show(a) << "): x87 " << std::hex
                                             << hardwaredouble << ", soft " << softdouble;
    }
    int16_t hardwarelow = 7;
    int16_t softlow = 7;
    const bool hardwarefinite = lowsixteenbits(x, &hardwarelow);
    const bool softfinite = lowsixteenbits(p, &softlow);
    if (hardwarefinite != softfinite || hardwarelow != softlow) {
        return ::testing::AssertionFailure()
               << "low 16 bits of " << show(a) << ": x87 " << hardwarelow << ", soft " << softlow;
    }
    return ::testing::AssertionSuccess();
}

TEST(SoftExtended, ArithmeticOverTheHardCases) {
    const std::vector<extendedbits> cases = hardcases();
    for (extendedbits a : cases) {
        for (extendedbits b : cases) {
            for (operation op : {add, subtract, multiply, divide}) {
                EXPECT_TRUE(agrees(op, a, b));
            }
            EXPECT_TRUE(comparesalike(a, b));
        }
        EXPECT_TRUE(convertsalike(a));
    }
}

// Every pair of neighbours of the hard cases too: one unit in the last place either way
// moves a sum or a product across a rounding boundary.
TEST(SoftExtended, ArithmeticNextToTheHardCases) {
    std::vector<extendedbits> cases;
    for (extendedbits bits : hardcases()) {
        if ((bits.signexponent & 0x7FFF) == 0x7FFF) {
            continue;
        }
        for (int delta : {-1, 1}) {
            extendedbits moved = bits;
            moved.significand = moved.significand + uint64_t(int64_t(delta));
            if ((moved.signexponent & 0x7FFF) != 0 && (moved.significand & one) == 0) {
                continue;
            }
            if ((moved.signexponent & 0x7FFF) == 0 && (moved.significand & one) != 0) {
                continue;
            }
            cases.push_back(moved);
        }
    }
    for (extendedbits a : cases) {
        for (extendedbits b : cases) {
            for (operation op : {add, subtract, multiply, divide}) {
                EXPECT_TRUE(agrees(op, a, b));
            }
        }
        EXPECT_TRUE(convertsalike(a));
    }
}

// The count is kept short for the test run; the fuzz target goes on from here. A seed in
// BEZIER_EXTENDED_SEED repeats a failing run.
TEST(SoftExtended, ArithmeticOverRandomOperands) {
    const char* seedtext = std::getenv("BEZIER_EXTENDED_SEED");
    const uint64_t seed = seedtext != nullptr ? std::strtoull(seedtext, nullptr, 10) : 20261230;
    randomextended random(seed);
    int failures = 0;
    for (int k = 0; k < 300000 && failures < 20; k++) {
        const extendedbits a = random.next();
        const extendedbits b = (k % 2) == 0 ? random.next() : random.near(a);
        for (operation op : {add, subtract, multiply, divide}) {
            const ::testing::AssertionResult result = agrees(op, a, b);
            EXPECT_TRUE(result) << "seed " << seed;
            failures += result ? 0 : 1;
        }
        const ::testing::AssertionResult compared = comparesalike(a, b);
        const ::testing::AssertionResult converted = convertsalike(a);
        EXPECT_TRUE(compared);
        EXPECT_TRUE(converted);
        failures += (compared ? 0 : 1) + (converted ? 0 : 1);
    }
}

// Products and quotients whose exact results fall among the subnormals or just above them,
// where the single rounding to the subnormal grid shows.
TEST(SoftExtended, GradualUnderflowOfProductsAndQuotients) {
    randomextended random(77);
    for (int k = 0; k < 100000; k++) {
        extendedbits a = random.next();
        extendedbits b = random.next();
        const int32_t total = 0x3FFF - 70 + int32_t(random.raw() % 72);
        const int32_t afield = 1 + int32_t(random.raw() % uint64_t(total - 1));
        a.signexponent = uint16_t((a.signexponent & 0x8000) | afield);
        b.signexponent = uint16_t((b.signexponent & 0x8000) | (total - afield));
        a.significand = a.significand | one;
        b.significand = b.significand | one;
        ASSERT_TRUE(agrees(multiply, a, b));
        b.signexponent = uint16_t((b.signexponent & 0x8000) | (0x3FFF + 0x3FFF - total));
        ASSERT_TRUE(agrees(divide, a, b));
    }
}

TEST(SoftExtended, ExactConversionFromIntegers) {
    std::vector<int32_t> values = {0,      1,     -1,    2,         3,         5,
                                   7,      35,    40,    319,       -32768,    32767,
                                   -32769, 65535, 65536, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    randomextended random(5);
    for (int k = 0; k < 10000; k++) {
        values.push_back(int32_t(uint32_t(random.raw() >> (random.raw() % 32))));
    }
    for (int32_t value : values) {
        EXPECT_TRUE(
            same(bitsofhardware(static_cast<long double>(value)), softextended(value).bits()))
            << value;
    }
    for (int32_t value = -32768; value <= 32767; value++) {
        const int16_t small = int16_t(value);
        ASSERT_TRUE(
            same(bitsofhardware(static_cast<long double>(small)), softextended(small).bits()))
            << value;
    }
}

TEST(SoftExtended, ExactConversionFromDouble) {
    std::vector<uint64_t> patterns = {
        0,                   // +0
        uint64_t(1) << 63,   // -0
        1,                   // smallest subnormal
        0x000FFFFFFFFFFFFF,  // largest subnormal
        0x0010000000000000,  // smallest normal
        0x3FF0000000000000,  // 1
        0x3FB70A3D70A3D70A,  // 0.09
        0x7FEFFFFFFFFFFFFF,  // largest
        0x7FF0000000000000,  // infinity
        0xFFF0000000000000,  //
        0x7FF8000000000000,  // quiet NaN
        0xFFF8000000000001,  //
        0x7FF0000000000001,  // signalling NaN
        0x7FF4000000000000,  //
    };
    randomextended random(9);
    for (int k = 0; k < 20000; k++) {
        patterns.push_back(random.raw());
    }
    for (uint64_t bits : patterns) {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        EXPECT_TRUE(
            same(bitsofhardware(static_cast<long double>(value)), softextended(value).bits()))
            << std::hex << bits;
    }
}

// Expressions built as the programs build them, operand conversions included, give the same
// bits: 35 steps of 1/35 down from 1, the viewer's parameter accumulation.
TEST(SoftExtended, ParameterLoopsAccumulateAlike) {
    long double hardware = 1;
    softextended soft = 1;
    const long double hardwarestep = static_cast<long double>(1) / 35;
    const softextended softstep = softextended(1) / 35;
    for (int k = 0; k < 35; k++) {
        hardware = hardware - hardwarestep;
        soft = soft - softstep;
        ASSERT_TRUE(same(bitsofhardware(hardware), soft.bits())) << k;
    }
    EXPECT_GT(soft, 0);
    long double hardwareu = 0;
    softextended softu = 0;
    for (int k = 0; k < 13; k++) {
        hardwareu = hardwareu + static_cast<long double>(0.09);
        softu = softu + 0.09;
        ASSERT_TRUE(same(bitsofhardware(hardwareu), softu.bits())) << k;
    }
}

// ---- the report's "%5.1Lf" ----

// glibc prints a negative NaN as "-nan"; another C library (mingw's prints "nan") is no
// reference there, so the NaNs are held to glibc's words themselves.
::testing::AssertionResult formatsalike(extendedbits a) {
    char expected[8192];
    std::snprintf(expected, sizeof expected, "%5.1Lf", hardwarefrombits(a));
    if (std::isnan(hardwarefrombits(a))) {
        std::snprintf(expected, sizeof expected, "%s",
                      (a.signexponent & 0x8000) ? " -nan" : "  nan");
    }
    const std::string soft = fixedoneplace(softextended::frombits(a));
    const std::string hardware = fixedoneplace(hardwarefrombits(a));
    if (soft == expected && hardware == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << show(a) << ": glibc \"" << expected << "\", soft \""
                                         << soft << "\", hardware \"" << hardware << "\"";
}

TEST(ReportFormat, MatchesGlibcOverTheHardCases) {
    for (extendedbits a : hardcases()) {
        EXPECT_TRUE(formatsalike(a));
    }
}

// Quarters are the values whose tenths end in exactly five: they round to even (0.25 to 0.2,
// 0.75 to 0.8), and their neighbours either way round as the exact value says.
TEST(ReportFormat, TiesRoundToEvenAndTheirNeighboursDoNot) {
    for (int quarters = -4000; quarters <= 4000; quarters++) {
        const long double value = static_cast<long double>(quarters) / 4;
        const long double neighbours[] = {value, std::nextafter(value, -1e9L),
                                          std::nextafter(value, 1e9L)};
        for (long double x : neighbours) {
            EXPECT_TRUE(formatsalike(bitsofhardware(x)));
        }
    }
    EXPECT_EQ(fixedoneplace(softextended(0.25)), "  0.2");
    EXPECT_EQ(fixedoneplace(softextended(0.75)), "  0.8");
    EXPECT_EQ(fixedoneplace(softextended(-2.25)), " -2.2");
    EXPECT_EQ(fixedoneplace(-softextended(0)), " -0.0");
}

TEST(ReportFormat, MatchesGlibcAcrossTheRange) {
    randomextended random(31);
    for (int k = 0; k < 20000; k++) {
        extendedbits a = random.next();
        if (k % 40 != 0) {
            // Mostly the magnitudes that a report can show in practice; a few of every size.
            a.signexponent = uint16_t((a.signexponent & 0x8000) | (0x3FF0 + random.raw() % 40));
            a.significand = a.significand | one;
        }
        ASSERT_TRUE(formatsalike(a));
    }
    for (int32_t whole = -1000; whole <= 1000; whole++) {
        EXPECT_TRUE(formatsalike(bitsofhardware(static_cast<long double>(whole))));
        EXPECT_TRUE(formatsalike(bitsofhardware(static_cast<long double>(whole) / 10)));
    }
}

// ---- the pixel rule ----

// The reduction the pixel rule is defined by, for comparison with the direct conversion that
// values within the 16-bit range take.
int16_t reducedlowbits(long double value) {
    long double reduced = std::fmod(std::trunc(value), 65536.0L);
    if (reduced < 0) {
        reduced = reduced + 65536;
    }
    int32_t bits = int32_t(reduced);
    return int16_t(bits >= 32768 ? bits - 65536 : bits);
}

TEST(PixelRule, DirectPathAgreesWithTheReductionAtItsEdges) {
    std::vector<long double> values;
    for (long double edge : {-32769.0L, -32768.0L, -32767.0L, -1.0L, 0.0L, 1.0L, 32767.0L, 32768.0L,
                             65535.0L, 65536.0L}) {
        long double below = edge;
        long double above = edge;
        for (int k = 0; k < 40; k++) {
            values.push_back(below);
            values.push_back(above);
            below = std::nextafter(below, -1e30L);
            above = std::nextafter(above, 1e30L);
        }
        values.push_back(edge + 0.5L);
        values.push_back(edge - 0.5L);
    }
    for (long double value : values) {
        int16_t low = 0;
        ASSERT_TRUE(lowsixteenbits(value, &low));
        EXPECT_EQ(low, reducedlowbits(value)) << show(bitsofhardware(value));
        int16_t softlow = 0;
        ASSERT_TRUE(lowsixteenbits(softextended::frombits(bitsofhardware(value)), &softlow));
        EXPECT_EQ(softlow, low) << show(bitsofhardware(value));
    }
}

TEST(PixelRule, AgreesWithTheReductionForRandomValues) {
    randomextended random(3);
    for (int k = 0; k < 200000; k++) {
        extendedbits a = random.next();
        if ((a.signexponent & 0x7FFF) == 0x7FFF) {
            continue;
        }
        if (k % 2 == 0) {
            a.signexponent = uint16_t((a.signexponent & 0x8000) | (0x3FFF + random.raw() % 70));
            a.significand = a.significand | one;
        }
        const long double value = hardwarefrombits(a);
        int16_t low = 0;
        ASSERT_TRUE(lowsixteenbits(value, &low));
        ASSERT_EQ(low, reducedlowbits(value)) << show(a);
    }
}

}  // namespace
