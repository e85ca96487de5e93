/*
 * Runs the same chain of arithmetic on the processor's long double and on softextended, and ends
 * the process at the first difference. The entry point decodes a step through reader, builds its
 * operand in both types, lets observe compare the two types on the old accumulator and that
 * operand, then applies the operation to both halves and has check compare the results. The
 * accumulator carries over, so later steps work on values already rounded or overflowed. Returning
 * 0 means the bytes ran out with no difference found.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "surface/extended.h"

// The software extended real against the x87 on any bytes. The bytes are a program for two
// accumulators, one of each type, that must hold the same 80-bit pattern after every step:
// each step is an operation byte followed by its operand, an 80-bit pattern (10 bytes), a
// double (8) or a 32-bit integer (4). 80-bit operands are taken canonical, the integer bit
// set exactly when the exponent field is not zero: the programs never make other encodings.

namespace {

struct reader {
    const uint8_t* data;
    size_t size;

    // All or nothing: with too few bytes left it neither writes nor advances, and testing first
    // keeps size from wrapping below zero.
    bool take(void* into, size_t count) {
        if (size < count) {
            return false;
        }
        std::memcpy(into, data, count);
        data += count;
        size -= count;
        return true;
    }
};

void fail(const char* what, extendedbits hardware, extendedbits soft) {
    std::fprintf(stderr, "extended: %s: x87 %04x:%016llx, soft %04x:%016llx\n", what,
                 unsigned(hardware.signexponent),
                 static_cast<unsigned long long>(hardware.significand), unsigned(soft.signexponent),
                 static_cast<unsigned long long>(soft.significand));
    std::abort();
}

// The significand comes first, then sign and exponent. With exponent field 0x3FFF and eight zero
// bytes, the integer bit is forced on and the value is 1.0; with field 0 it is cleared, leaving a
// zero or a subnormal.
bool takeextended(reader* in, extendedbits* bits) {
    uint8_t raw[10];
    if (!in->take(raw, sizeof raw)) {
        return false;
    }
    std::memcpy(&bits->significand, raw, 8);
    std::memcpy(&bits->signexponent, raw + 8, 2);
    const uint64_t integerbit = uint64_t(1) << 63;
    if ((bits->signexponent & 0x7FFF) == 0) {
        bits->significand = bits->significand & ~integerbit;
    } else {
        bits->significand = bits->significand | integerbit;
    }
    return true;
}

struct pair {
    long double hardware;
    softextended soft;
};

// Compares patterns, not values: == would take -0 for +0 and would reject a NaN that both sides
// agree on.
void check(const char* what, const pair& value) {
    const extendedbits hardware = bitsofhardware(value.hardware);
    const extendedbits soft = value.soft.bits();
    if (hardware.signexponent != soft.signexponent || hardware.significand != soft.significand) {
        fail(what, hardware, soft);
    }
}

// The checks that give no new value: comparisons, the conversion to double, the pixel rule and,
// for values of at most a few hundred digits, the report's format.
void observe(const pair& a, const pair& b) {
    const long double x = a.hardware;
    const long double y = b.hardware;
    const softextended p = a.soft;
    const softextended q = b.soft;
    // All six are needed: with a NaN both x < y and x >= y are false, so none follows from
    // another.
    if ((x < y) != (p < q) || (x <= y) != (p <= q) || (x == y) != (p == q) ||
        (x != y) != (p != q) || (x > y) != (p > q) || (x >= y) != (p >= q)) {
        std::fprintf(stderr, "extended: a comparison of these two differs\n");
        // Here the two printed patterns are the first and second operand, not the x87 and soft
        // results.
        fail("operands", bitsofhardware(x), bitsofhardware(y));
    }
    const double hardwaredouble = double(x);
    const double softdouble = double(p);
    if (std::memcmp(&hardwaredouble, &softdouble, sizeof hardwaredouble) != 0) {
        fail("conversion to double", bitsofhardware(x), p.bits());
    }
    // The start values differ so that a finite value for which neither version writes its output
    // is caught. For the rest only the returned flags must agree.
    int16_t hardwarelow = 1;
    int16_t softlow = 2;
    if (lowsixteenbits(x, &hardwarelow) != lowsixteenbits(p, &softlow) ||
        (softlow != hardwarelow && p.isfinite())) {
        fail("pixel rule", bitsofhardware(x), p.bits());
    }
    const uint16_t field = p.bits().signexponent & 0x7FFF;
    // Keeps magnitudes below 2^1000, about 302 digits, and also leaves out infinities and NaNs,
    // whose field is 0x7FFF.
    if (field < 0x3FFF + 1000 && fixedoneplace(x) != fixedoneplace(p)) {
        fail("report format", bitsofhardware(x), p.bits());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader in = {data, size};
    pair accumulator = {0, 0};
    uint8_t step = 0;
    while (in.take(&step, 1)) {
        pair operand = accumulator;
        // The remainder by 3 picks the operand's kind, the quotient the operation: byte 10 gives
        // 10 % 3 = 1, a double, and 10 / 3 = 3, accumulator divided by operand.
        switch (step % 3) {
            case 0: {
                extendedbits bits;
                if (!takeextended(&in, &bits)) {
                    // A step cut short by the end of the input is dropped whole.
                    return 0;
                }
                operand = {hardwarefrombits(bits), softextended::frombits(bits)};
                break;
            }
            case 1: {
                double value;
                if (!in.take(&value, sizeof value)) {
                    return 0;
                }
                operand = {static_cast<long double>(value), softextended(value)};
                // Every double fits the 80-bit format exactly, so no rounding is involved here.
                check("conversion from double", operand);
                break;
            }
            default: {
                int32_t value;
                if (!in.take(&value, sizeof value)) {
                    return 0;
                }
                operand = {static_cast<long double>(value), softextended(value)};
                check("conversion from int32", operand);
                break;
            }
        }
        observe(accumulator, operand);
        switch ((step / 3) % 7) {
            case 0:
                accumulator = {accumulator.hardware + operand.hardware,
                               accumulator.soft + operand.soft};
                break;
            case 1:
                accumulator = {accumulator.hardware - operand.hardware,
                               accumulator.soft - operand.soft};
                break;
            case 2:
                accumulator = {accumulator.hardware * operand.hardware,
                               accumulator.soft * operand.soft};
                break;
            case 3:
                accumulator = {accumulator.hardware / operand.hardware,
                               accumulator.soft / operand.soft};
                break;
            // The accumulator is the divisor here; as it starts at zero, a first step of this kind
            // divides by zero.
            case 4:
                accumulator = {operand.hardware / accumulator.hardware,
                               operand.soft / accumulator.soft};
                break;
            case 5:
                accumulator = {-operand.hardware, -operand.soft};
                break;
            default:
                accumulator = operand;
                break;
        }
        check("arithmetic", accumulator);
    }
    return 0;
}
