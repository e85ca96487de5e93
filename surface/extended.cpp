#include "surface/extended.h"

#include <cmath>
#include <cstdio>
#include <vector>

// The rare paths of softextended: zeros, subnormals, infinities and NaN, results that leave
// the normal range, conversions outside it, the pixel rule's truncation and the report's
// decimal conversion. Each case gives what the x87 gives at extended precision with every
// exception masked. They work on the packed pattern, field and significand as the x87 has them.

namespace {

using extendedwords::integerbit;
using extendedwords::wide;

const uint16_t signbit = 0x8000;
const int32_t maxfield = 0x7FFF;
const int32_t bias = 16383;
const uint64_t quietbit = uint64_t(1) << 62;

int leadingzeros(uint64_t value) {
    return __builtin_clzll(value);
}
int leadingzeros(wide value) {
    const uint64_t high = uint64_t(value >> 64);
    return high != 0 ? leadingzeros(high) : 64 + leadingzeros(uint64_t(value));
}

struct pattern {
    uint64_t significand;
    uint16_t signexponent;

    pattern(bool negative, int32_t field, uint64_t bits)
        : significand(bits), signexponent(uint16_t((negative ? signbit : 0) | uint32_t(field))) {}
    explicit pattern(extendedbits bits)
        : significand(bits.significand), signexponent(bits.signexponent) {}

    int32_t field() const { return signexponent & maxfield; }
    bool negative() const { return (signexponent & signbit) != 0; }
    bool isnan() const { return field() == maxfield && (significand << 1) != 0; }
    bool isfinite() const { return field() != maxfield; }
    bool iszero() const { return field() == 0 && significand == 0; }
    pattern negated() const {
        pattern value = *this;
        value.signexponent ^= signbit;
        return value;
    }
    extendedbits bits() const { return {significand, signexponent}; }
};

pattern zero(bool negative) {
    return pattern(negative, 0, 0);
}
pattern infinity(bool negative) {
    return pattern(negative, maxfield, integerbit);
}
pattern defaultnan() {
    return pattern(true, maxfield, 0xC000000000000000);
}

// A subnormal operand is brought to a significand with the integer bit set; its field then
// drops to 0 or below, which the arithmetic takes as it comes.
pattern unpacked(pattern a, int32_t* field) {
    if (a.field() != 0) {
        *field = a.field();
        return a;
    }
    const int shift = leadingzeros(a.significand);
    a.significand = a.significand << shift;
    *field = 1 - shift;
    return a;
}

// The exact value significand * 2^(field - bias - 127) lies below the smallest normal: it is
// rounded once, to nearest even, on the subnormals' fixed grid of 2^(1 - bias - 63).
pattern roundtiny(bool negative, int32_t field, wide significand) {
    const int32_t shift = 65 - field;
    uint64_t kept = 0;
    if (shift == 128) {
        kept = significand > (wide(1) << 127) ? 1 : 0;
    } else if (shift < 128) {
        kept = uint64_t(significand >> shift);
        const wide rest = significand & ((wide(1) << shift) - 1);
        const wide half = wide(1) << (shift - 1);
        if (rest > half || (rest == half && (kept & 1) != 0)) {
            kept = kept + 1;
        }
    }
    return pattern(negative, kept >= integerbit ? 1 : 0, kept);
}

// Rounding goes either way as the data has it, so it is added rather than branched on; a
// field beyond the normal range gives infinity.
pattern roundedup(bool negative, int32_t field, uint64_t high, uint64_t up) {
    high = high + up;
    if (high == 0) {
        high = integerbit;
        field = field + 1;
    }
    if (field >= maxfield) {
        return infinity(negative);
    }
    return pattern(negative, field, high);
}

// A significand with its integer bit set and the word below it, to nearest even.
pattern roundword(bool negative, int32_t field, uint64_t high, uint64_t low) {
    const uint64_t up = uint64_t(low > integerbit) | (uint64_t(low == integerbit) & high & 1);
    return roundedup(negative, field, high, up);
}

// Rounds a significand whose leading bit is bit 127 to 64 bits, to nearest even. The value is
// significand * 2^(field - bias - 127); fields outside the normal range go to infinity or to
// the subnormals.
pattern round(bool negative, int32_t field, wide significand) {
    if (field < 1) {
        return roundtiny(negative, field, significand);
    }
    return roundword(negative, field, uint64_t(significand >> 64), uint64_t(significand));
}

// |a| >= |b|, both significands with the integer bit set. 63 bits below the significand and
// a sticky bit for what is shifted out keep the rounding exact.
pattern addordered(bool anegative, int32_t afield, uint64_t asignificand, bool bnegative,
                   int32_t bfield, uint64_t bsignificand) {
    const int32_t distance = afield - bfield;
    const wide a = wide(asignificand) << 63;
    wide b = 1;
    if (distance < 127) {
        b = (wide(bsignificand) << 63) >> distance;
        if (distance > 63 && (bsignificand << (127 - distance)) != 0) {
            b = b | 1;
        }
    }
    const wide sum = anegative != bnegative ? a - b : a + b;
    if (sum == 0) {
        return zero(false);
    }
    const int shift = leadingzeros(sum);
    return round(anegative, afield + 1 - shift, sum << shift);
}

pattern multiplyfinite(bool negative, int32_t afield, uint64_t asignificand, int32_t bfield,
                       uint64_t bsignificand) {
    const extendedwords::pair product = extendedwords::multiply(asignificand, bsignificand);
    // The product of two significands of [1, 2) lies in [1, 4): one place at most.
    const uint64_t shift = (product.high >> 63) ^ 1;
    const uint64_t high = (product.high << shift) | ((product.low >> 63) & shift);
    const uint64_t low = product.low << shift;
    const int32_t field = afield + bfield - bias + 1 - int32_t(shift);
    if (field < 1) {
        return roundtiny(negative, field, (wide(high) << 64) | low);
    }
    return roundword(negative, field, high, low);
}

// The next 64 quotient bits and a sticky bit for the rest round the subnormal result once.
pattern dividetiny(bool negative, int32_t field, uint64_t quotient, uint64_t remainder,
                   uint64_t divisor) {
    const extendedwords::pair next = extendedwords::divide(remainder, 0, divisor);
    const bool sticky = next.low != 0;
    const wide significand = (wide(quotient) << 64) | next.high | (sticky ? 1 : 0);
    return roundtiny(negative, field, significand);
}

// One 128-by-64-bit division gives the 64-bit quotient; its remainder rounds it.
pattern dividefinite(bool negative, int32_t afield, uint64_t asignificand, int32_t bfield,
                     uint64_t bsignificand) {
    const bool below = asignificand < bsignificand;
    const extendedwords::pair division =
        below ? extendedwords::divide(asignificand, 0, bsignificand)
              : extendedwords::divide(asignificand >> 1, asignificand << 63, bsignificand);
    const uint64_t quotient = division.high;
    const uint64_t remainder = division.low;
    const int32_t field = afield - bfield + bias - (below ? 1 : 0);
    if (field < 1) {
        return dividetiny(negative, field, quotient, remainder, bsignificand);
    }
    const uint64_t rest = bsignificand - remainder;
    return roundedup(negative, field, quotient,
                     uint64_t(remainder > rest) | (uint64_t(remainder == rest) & quotient & 1));
}

// Two NaN: a quiet one wins over a signalling one, otherwise the larger significand, and of
// two equal significands the positive NaN. A single NaN comes back quieted.
pattern nan(pattern a, pattern b) {
    pattern result = b;
    if (a.isnan() && b.isnan()) {
        const bool aquiet = (a.significand & quietbit) != 0;
        const bool bquiet = (b.significand & quietbit) != 0;
        if (aquiet != bquiet) {
            result = aquiet ? a : b;
        } else if (a.significand != b.significand) {
            result = a.significand > b.significand ? a : b;
        } else {
            result = a.negative() ? b : a;
        }
    } else if (a.isnan()) {
        result = a;
    }
    result.significand = result.significand | quietbit;
    return result;
}

pattern add(pattern a, pattern b) {
    if (a.isnan() || b.isnan()) {
        return nan(a, b);
    }
    if (!a.isfinite()) {
        return !b.isfinite() && a.negative() != b.negative() ? defaultnan() : a;
    }
    if (!b.isfinite()) {
        return b;
    }
    if (a.iszero()) {
        return b.iszero() ? zero(a.negative() && b.negative()) : b;
    }
    if (b.iszero()) {
        return a;
    }
    int32_t afield = 0;
    int32_t bfield = 0;
    a = unpacked(a, &afield);
    b = unpacked(b, &bfield);
    if (afield < bfield || (afield == bfield && a.significand < b.significand)) {
        return addordered(b.negative(), bfield, b.significand, a.negative(), afield, a.significand);
    }
    return addordered(a.negative(), afield, a.significand, b.negative(), bfield, b.significand);
}

pattern multiply(pattern a, pattern b) {
    if (a.isnan() || b.isnan()) {
        return nan(a, b);
    }
    const bool negative = a.negative() != b.negative();
    if (!a.isfinite() || !b.isfinite()) {
        return a.iszero() || b.iszero() ? defaultnan() : infinity(negative);
    }
    if (a.iszero() || b.iszero()) {
        return zero(negative);
    }
    int32_t afield = 0;
    int32_t bfield = 0;
    a = unpacked(a, &afield);
    b = unpacked(b, &bfield);
    return multiplyfinite(negative, afield, a.significand, bfield, b.significand);
}

pattern divide(pattern a, pattern b) {
    if (a.isnan() || b.isnan()) {
        return nan(a, b);
    }
    const bool negative = a.negative() != b.negative();
    if (!a.isfinite()) {
        return b.isfinite() ? infinity(negative) : defaultnan();
    }
    if (!b.isfinite()) {
        return zero(negative);
    }
    if (b.iszero()) {
        return a.iszero() ? defaultnan() : infinity(negative);
    }
    if (a.iszero()) {
        return zero(negative);
    }
    int32_t afield = 0;
    int32_t bfield = 0;
    a = unpacked(a, &afield);
    b = unpacked(b, &bfield);
    return dividefinite(negative, afield, a.significand, bfield, b.significand);
}

pattern patternof(softextended value) {
    return pattern(value.bits());
}

}  // namespace

softextended softextended::special(operation op, uint64_t asignificand, int32_t aexponent,
                                   uint32_t asign, uint64_t bsignificand, int32_t bexponent,
                                   uint32_t bsign) {
    const pattern a = patternof(make(asign, aexponent, asignificand));
    const pattern b = patternof(make(bsign, bexponent, bsignificand));
    switch (op) {
        case addition:
            return frombits(add(a, b).bits());
        case subtraction:
            // A NaN subtrahend keeps its sign, as the x87 gives it back unchanged.
            return frombits(add(a, b.isnan() ? b : b.negated()).bits());
        case multiplication:
            return frombits(multiply(a, b).bits());
        case division:
            break;
    }
    return frombits(divide(a, b).bits());
}

// Zeros, subnormals, infinities and NaN of double; a signalling NaN arrives quieted.
softextended softextended::fromdouble(uint64_t bits) {
    const bool negative = (bits >> 63) != 0;
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    if (((bits >> 52) & 0x7FF) == 0x7FF) {
        if (fraction == 0) {
            return frombits(infinity(negative).bits());
        }
        return frombits(
            pattern(negative, maxfield, integerbit | quietbit | (fraction << 11)).bits());
    }
    if (fraction == 0) {
        return frombits(zero(negative).bits());
    }
    const int shift = leadingzeros(fraction);
    return frombits(pattern(negative, bias - 1011 - shift, fraction << shift).bits());
}

// Shifts right by 1 to 64 places, rounding to nearest even.
static uint64_t shiftedrounded(uint64_t value, int shift) {
    if (shift == 64) {
        return value > (uint64_t(1) << 63) ? 1 : 0;
    }
    uint64_t kept = value >> shift;
    const uint64_t rest = value & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        kept = kept + 1;
    }
    return kept;
}

static double doublefrombits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One rounding to nearest even, to the double subnormals where the value is that small; a
// carry out of the fraction moves into the exponent field by the addition, up to infinity.
double softextended::todouble(softextended value) {
    const pattern a = patternof(value);
    const uint64_t sign = uint64_t(a.negative() ? 1 : 0) << 63;
    const uint64_t infinitybits = uint64_t(0x7FF) << 52;
    if (!a.isfinite()) {
        if (!a.isnan()) {
            return doublefrombits(sign | infinitybits);
        }
        const uint64_t payload = (a.significand >> 11) & ((uint64_t(1) << 52) - 1);
        return doublefrombits(sign | infinitybits | (uint64_t(1) << 51) | payload);
    }
    if (a.field() == 0) {
        return doublefrombits(sign);
    }
    const int32_t exponent = a.field() - bias;
    if (exponent > 1023) {
        return doublefrombits(sign | infinitybits);
    }
    if (exponent >= -1022) {
        const uint64_t kept = shiftedrounded(a.significand, 11);
        return doublefrombits(sign | ((uint64_t(exponent + 1022) << 52) + kept));
    }
    const int shift = -1011 - exponent;
    if (shift > 64) {
        return doublefrombits(sign);
    }
    return doublefrombits(sign | shiftedrounded(a.significand, shift));
}

bool lowsixteenbits(softextended value, int16_t* low) {
    if (!value.isfinite()) {
        return false;
    }
    const int32_t exponent = value.exponent - bias;
    uint32_t bits = 0;
    if (exponent >= 0 && exponent <= 63) {
        bits = uint32_t(value.significand >> (63 - exponent)) & 0xFFFF;
    } else if (exponent > 63 && exponent < 63 + 16) {
        bits = uint32_t(value.significand << (exponent - 63)) & 0xFFFF;
    }
    if (value.negative()) {
        bits = (0x10000 - bits) & 0xFFFF;
    }
    *low = int16_t(bits >= 0x8000 ? int32_t(bits) - 0x10000 : int32_t(bits));
    return true;
}

// ---- the report's decimal conversion ----

__extension__ typedef unsigned __int128 widenumber;

static std::string decimaldigits(widenumber value) {
    char digits[40];
    int count = 0;
    do {
        digits[count++] = char('0' + int(value % 10));
        value = value / 10;
    } while (value != 0);
    std::string text;
    while (count > 0) {
        text += digits[--count];
    }
    return text;
}

// significand * 2^shift for shifts beyond 128-bit arithmetic: limbs of nine decimal digits,
// doubled 28 places at a time.
static std::string largedecimaldigits(uint64_t significand, int shift) {
    const uint32_t limbbase = 1000000000;
    std::vector<uint32_t> limbs;
    for (uint64_t rest = significand; rest != 0; rest = rest / limbbase) {
        limbs.push_back(uint32_t(rest % limbbase));
    }
    while (shift > 0) {
        const int step = shift < 28 ? shift : 28;
        uint64_t carry = 0;
        for (uint32_t& limb : limbs) {
            const uint64_t product = (uint64_t(limb) << step) + carry;
            limb = uint32_t(product % limbbase);
            carry = product / limbbase;
        }
        while (carry != 0) {
            limbs.push_back(uint32_t(carry % limbbase));
            carry = carry / limbbase;
        }
        shift = shift - step;
    }
    std::string text = std::to_string(limbs.back());
    for (size_t i = limbs.size() - 1; i-- > 0;) {
        char group[16];
        std::snprintf(group, sizeof group, "%09u", unsigned(limbs[i]));
        text += group;
    }
    return text;
}

static std::string fieldoffive(const std::string& text) {
    return text.size() >= 5 ? text : std::string(5 - text.size(), ' ') + text;
}

std::string fixedoneplace(softextended value) {
    const std::string sign = value.negative() ? "-" : "";
    if (value.isnan()) {
        return fieldoffive(sign + "nan");
    }
    if (!value.isfinite()) {
        return fieldoffive(sign + "inf");
    }
    const extendedbits bits = value.bits();
    const uint64_t significand = bits.significand;
    const int32_t field = bits.signexponent & 0x7FFF;
    const int32_t exponent = (field == 0 ? 1 : field) - bias - 63;
    if (exponent >= 0) {
        const std::string whole = exponent <= 64
                                      ? decimaldigits(widenumber(significand) << exponent)
                                      : largedecimaldigits(significand, exponent);
        return fieldoffive(sign + whole + ".0");
    }
    // Tenths: significand * 10 / 2^-exponent, rounded to nearest, ties to even.
    widenumber tenths = 0;
    const int shift = -exponent;
    if (shift <= 68) {
        const widenumber scaled = widenumber(significand) * 10;
        tenths = scaled >> shift;
        const widenumber rest = scaled & ((widenumber(1) << shift) - 1);
        const widenumber half = widenumber(1) << (shift - 1);
        if (rest > half || (rest == half && (tenths & 1) != 0)) {
            tenths = tenths + 1;
        }
    }
    const std::string whole = decimaldigits(tenths / 10);
    return fieldoffive(sign + whole + "." + char('0' + int(tenths % 10)));
}

#ifdef BEZIER_HARDWARE_EXTENDED_AVAILABLE

// From the value's bits, as for softextended: a few integer shifts, where a conversion to an
// integer would switch the x87's rounding mode there and back for every pixel.
bool lowsixteenbits(long double value, int16_t* low) {
    return lowsixteenbits(softextended::frombits(bitsofhardware(value)), low);
}

// NaN and the infinities as the software type prints them (a negative NaN as "-nan"): C
// libraries differ there (mingw's prints every NaN as "nan").
std::string fixedoneplace(long double value) {
    if (!std::isfinite(value)) {
        const std::string sign = std::signbit(value) ? "-" : "";
        return fieldoffive(sign + (std::isnan(value) ? "nan" : "inf"));
    }
    char small[64];
    const int length = std::snprintf(small, sizeof small, "%5.1Lf", value);
    if (length < int(sizeof small)) {
        return small;
    }
    std::vector<char> large(size_t(length) + 1);
    std::snprintf(large.data(), large.size(), "%5.1Lf", value);
    return large.data();
}

#endif

// The x87's precision control: 64-bit significands, round to nearest, every exception masked.
// Windows starts each thread at 53 bits (and mingw's start-up sets 64 only in the first).
bool useextendedprecision() {
#if defined(BEZIER_HARDWARE_EXTENDED_AVAILABLE) && (defined(__x86_64__) || defined(__i386__))
    const uint16_t control = 0x037F;
    __asm__ volatile("fldcw %0" : : "m"(control));
    volatile long double one = 1, smallest = 0x1p-63L;
    return one + smallest != one;
#else
    return true;
#endif
}
