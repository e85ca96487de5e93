#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>

// All geometry is computed in the x87 80-bit extended format: 64-bit significand with an
// explicit integer bit, 15-bit exponent, round to nearest even, gradual underflow. The frames
// depend on it to the last bit. Where long double is that format (x86-64, x86) `extended` is
// long double; elsewhere it is softextended, which gives the same bits as the x87 for every
// operation the programs use. The build chooses (BEZIER_EXTENDED: auto, hardware, soft).
// softextended makes and expects only canonical patterns: the integer bit is set exactly when
// the exponent field is not zero (the x87's unnormals and pseudo-denormals never arise).

// The 80-bit pattern: significand (bit 63 the integer bit) and sign with biased exponent.
struct extendedbits {
    uint64_t significand;
    uint16_t signexponent;
};

// The common paths are small enough to inline everywhere; the rare ones are out of line.
#define SOFTEXTENDED_INLINE inline __attribute__((always_inline))

// The 64 x 64 -> 128-bit products and the 128 / 64-bit quotients of the arithmetic: one
// instruction each where the processor has it, else from 32-bit digits, for targets whose
// 128-bit integers are calls (WebAssembly). BEZIER_SOFT_DIGITS32=1 takes the digits on any
// target, so that the tests check them against the x87.
#if !defined(BEZIER_SOFT_DIGITS32)
#if defined(__wasm__)
#define BEZIER_SOFT_DIGITS32 1
#else
#define BEZIER_SOFT_DIGITS32 0
#endif
#endif

namespace extendedwords {

__extension__ typedef unsigned __int128 wide;
const uint64_t integerbit = uint64_t(1) << 63;

// Two words of a wider number, or a quotient and its remainder.
struct pair {
    uint64_t high, low;
};

SOFTEXTENDED_INLINE pair multiply(uint64_t a, uint64_t b) {
#if BEZIER_SOFT_DIGITS32
    const uint64_t a0 = uint32_t(a), a1 = a >> 32, b0 = uint32_t(b), b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + uint32_t(p01) + uint32_t(p10);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | uint32_t(p00)};
#elif defined(__x86_64__)
    // One instruction, its two halves straight in registers (a 128-bit temporary can end up
    // in memory inside the large evaluation loops).
    uint64_t high;
    uint64_t low;
    __asm__("mulq %3" : "=a"(low), "=d"(high) : "a"(a), "rm"(b) : "cc");
    return {high, low};
#else
    const wide product = wide(a) * b;
    return {uint64_t(product >> 64), uint64_t(product)};
#endif
}

// Long division in base 2^32 with a normalised divisor: each quotient digit estimated from
// the top digits by one 64 / 32-bit division, then corrected (at most twice).
SOFTEXTENDED_INLINE pair dividedigits(uint64_t high, uint64_t low, uint64_t divisor) {
    const uint64_t base = uint64_t(1) << 32;
    const uint64_t divisorhigh = divisor >> 32;
    const uint64_t divisorlow = uint32_t(divisor);
    const uint64_t lowhigh = low >> 32;
    const uint64_t lowlow = uint32_t(low);
    uint64_t first = high / divisorhigh;
    uint64_t rest = high - first * divisorhigh;
    while (first >= base || first * divisorlow > ((rest << 32) | lowhigh)) {
        first = first - 1;
        rest = rest + divisorhigh;
        if (rest >= base) {
            break;
        }
    }
    const uint64_t middle = ((high << 32) | lowhigh) - first * divisor;
    uint64_t second = middle / divisorhigh;
    rest = middle - second * divisorhigh;
    while (second >= base || second * divisorlow > ((rest << 32) | lowlow)) {
        second = second - 1;
        rest = rest + divisorhigh;
        if (rest >= base) {
            break;
        }
    }
    return {(first << 32) | second, ((middle << 32) | lowlow) - second * divisor};
}

// (high * 2^64 + low) / divisor for high < divisor, so that the quotient fits in 64 bits: the
// quotient (as `high`) and the remainder (as `low`). The divisor has its top bit set. A power
// of two (the binomial's divisions by 1 and 2) is a shift; otherwise one instruction on
// x86-64, or two 32-bit quotient digits.
SOFTEXTENDED_INLINE pair divide(uint64_t high, uint64_t low, uint64_t divisor) {
    if (divisor == integerbit) {
        return {(high << 1) | (low >> 63), low & (integerbit - 1)};
    }
#if BEZIER_SOFT_DIGITS32
    return dividedigits(high, low, divisor);
#elif defined(__x86_64__)
    uint64_t quotient;
    uint64_t remainder;
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor));
    return {quotient, remainder};
#else
    const wide numerator = (wide(high) << 64) | low;
    const uint64_t quotient = uint64_t(numerator / divisor);
    return {quotient, uint64_t(numerator - wide(quotient) * divisor)};
#endif
}

}  // namespace extendedwords

// The value is held unpacked: the significand, the biased exponent as a whole int and the
// sign apart, so that the operations read them without masks. Zeros and subnormals take an
// exponent far below the normal range, infinities and NaN one far above it: an exponent
// computed from such an operand leaves the normal range by far, so that one range check on
// the result sends every special operand to the general path.
class softextended {
   public:
    softextended() = default;
    constexpr softextended(int32_t value);  // exact
    constexpr softextended(double value);   // exact
    explicit operator double() const;

    static softextended frombits(extendedbits bits);
    extendedbits bits() const;

    friend softextended operator+(softextended a, softextended b);
    friend softextended operator-(softextended a, softextended b);
    friend softextended operator*(softextended a, softextended b);
    friend softextended operator/(softextended a, softextended b);
    friend softextended operator-(softextended a) {
        a.sign ^= signbit;
        return a;
    }
    softextended& operator+=(softextended b) { return *this = *this + b; }
    softextended& operator-=(softextended b) { return *this = *this - b; }
    softextended& operator*=(softextended b) { return *this = *this * b; }
    softextended& operator/=(softextended b) { return *this = *this / b; }

    friend bool operator==(softextended a, softextended b) {
        return ordered(a, b) && (a.samevalue(b) || (a.iszero() && b.iszero()));
    }
    friend bool operator!=(softextended a, softextended b) { return !(a == b); }
    friend bool operator<(softextended a, softextended b) { return ordered(a, b) && a.below(b); }
    friend bool operator>(softextended a, softextended b) { return ordered(a, b) && b.below(a); }
    friend bool operator<=(softextended a, softextended b) { return ordered(a, b) && !b.below(a); }
    friend bool operator>=(softextended a, softextended b) { return ordered(a, b) && !a.below(b); }

    bool isnan() const { return exponent == hugeexponent && (significand << 1) != 0; }
    bool isfinite() const { return exponent != hugeexponent; }
    bool iszero() const { return exponent == tinyexponent && significand == 0; }
    bool negative() const { return sign != 0; }

   private:
    static const uint32_t signbit = 0x8000;
    static const uint32_t maxfield = 0x7FFF;
    static const int32_t bias = 16383;
    static const int32_t tinyexponent = -0x40000;  // zeros and subnormals
    static const int32_t hugeexponent = 0x40000;   // infinities and NaN
    static const uint64_t integerbit = extendedwords::integerbit;

    SOFTEXTENDED_INLINE static constexpr softextended make(uint32_t sign, int32_t exponent,
                                                           uint64_t significand) {
        softextended value;
        value.significand = significand;
        value.exponent = exponent;
        value.sign = sign;
        return value;
    }

    // Exponents 1 to 0x7FFE: the normal numbers.
    bool normal() const { return uint32_t(exponent - 1) < maxfield - 1; }
    bool samevalue(softextended b) const {
        return significand == b.significand && exponent == b.exponent && sign == b.sign;
    }
    SOFTEXTENDED_INLINE static bool ordered(softextended a, softextended b) {
        return !a.isnan() && !b.isnan();
    }
    // The magnitudes in order are the exponents, then the significands, in order. Combined,
    // not branched on: which is larger comes as the data has it.
    SOFTEXTENDED_INLINE bool magnitudebelow(softextended b) const {
        const unsigned exponentbelow = exponent < b.exponent ? 1 : 0;
        const unsigned exponentsame = exponent == b.exponent ? 1 : 0;
        return (exponentbelow | (exponentsame & (significand < b.significand ? 1 : 0))) != 0;
    }
    // Strictly below, for operands that are not NaN; the two zeros are equal. Against a
    // constant (the basis's 0 and 1) most of it is known when the program is built.
    SOFTEXTENDED_INLINE bool below(softextended b) const {
        if (sign != b.sign) {
            return negative() && !(iszero() && b.iszero());
        }
        return negative() ? b.magnitudebelow(*this) : magnitudebelow(b);
    }

    SOFTEXTENDED_INLINE static constexpr int leadingzeros(uint64_t value) {
        return __builtin_clzll(value);
    }

    // The common case of each operation in one piece: normal operands whose exact result
    // rounds to a normal number. Everything else (zeros, subnormals, infinities, NaN, results
    // beyond the normal range) goes out of line, where it is computed from the operands again.

    // A significand with its integer bit set and the word below it, to nearest even: up when
    // the word below and the last bit make more than half, added rather than branched on. The
    // exponent is at most 0x7FFD, so that the carry of a significand of all ones stays finite.
    SOFTEXTENDED_INLINE static softextended rounded(uint32_t sign, int32_t exponent, uint64_t high,
                                                    uint64_t low) {
        uint64_t discard = 0;
        high =
            high + (__builtin_add_overflow(low, (integerbit - 1) + (high & 1), &discard) ? 1 : 0);
        if (high == 0) {
            return make(sign, exponent + 1, integerbit);
        }
        return make(sign, exponent, high);
    }

    // a + b, b with the sign it is added with, when both are normal and the exponents at most
    // 63 apart: what the smaller operand loses in the alignment is kept whole in a second
    // word, so that the rounding is exact. For everything else a value with the exponent 0,
    // which no value has.
    SOFTEXTENDED_INLINE static softextended sumnormal(softextended a, softextended b) {
        // Which operand is larger comes as the data has it: selected, not branched on.
        const bool swap = a.magnitudebelow(b);
        const int32_t exponent = swap ? b.exponent : a.exponent;
        const uint32_t sign = swap ? b.sign : a.sign;
        const uint64_t large = swap ? b.significand : a.significand;
        const uint64_t small = swap ? a.significand : b.significand;
        const uint32_t distance =
            uint32_t(swap ? b.exponent - a.exponent : a.exponent - b.exponent);
        if (uint32_t(exponent - 1) >= maxfield - 3 || distance >= 64) {
            return unhandled();
        }
        const uint64_t aligned = small >> distance;
        const uint64_t out = (small << 1) << (63 - distance);
        if (a.sign == b.sign) {
            // A carry shifts the sum down: its lowest bit joins the word below, whose own
            // lowest bit stays as a sticky bit. Selected, as a carry comes as it likes.
            const uint64_t total = large + aligned;
            const uint64_t carry = total < aligned ? 1 : 0;
            const uint64_t kept = (total >> carry) | (carry << 63);
            const uint64_t carriedout = (total << 63) | (out >> 1) | (out & 1);
            return rounded(sign, exponent + int32_t(carry), kept, carry != 0 ? carriedout : out);
        }
        const uint64_t low = 0 - out;
        const uint64_t high = large - aligned - (out != 0 ? 1 : 0);
        if (high == 0) {
            // Equal magnitudes cancel to +0 (the sampling's 1 - t at t = 1).
            return out == 0 ? make(0, tinyexponent, 0) : unhandled();
        }
        const int shift = leadingzeros(high);
        if (shift >= exponent) {
            return unhandled();
        }
        const uint64_t shiftedhigh = (high << shift) | ((low >> 1) >> (63 - shift));
        return rounded(sign, exponent - shift, shiftedhigh, low << shift);
    }
    static softextended unhandled() { return make(0, 0, 0); }
    bool handled() const { return exponent != 0; }

    // The general paths take the operands' parts one by one: passed in registers as they are,
    // not packed into pairs of words around the call.
    enum operation { addition, subtraction, multiplication, division };
    __attribute__((cold)) static softextended special(operation op, uint64_t asignificand,
                                                      int32_t aexponent, uint32_t asign,
                                                      uint64_t bsignificand, int32_t bexponent,
                                                      uint32_t bsign);
    SOFTEXTENDED_INLINE static softextended special(operation op, softextended a, softextended b) {
        return special(op, a.significand, a.exponent, a.sign, b.significand, b.exponent, b.sign);
    }
    static softextended fromdouble(uint64_t bits);
    static double todouble(softextended a);

    friend bool lowsixteenbits(softextended value, int16_t* low);
    friend std::string fixedoneplace(softextended value);

    uint64_t significand;
    int32_t exponent;
    uint32_t sign;  // 0 or the pattern's sign bit
};

// Both conversions are constant expressions, so that the programs' constants are converted
// when they are built (__builtin_bit_cast: the web build's library has no std::bit_cast).
// The integer's leading one is found in its magnitude, with a 1 below so that zero has one too.
SOFTEXTENDED_INLINE constexpr softextended::softextended(int32_t value)
    : significand(0), exponent(tinyexponent), sign(value < 0 ? signbit : 0) {
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(int64_t(value)) : uint64_t(value);
    const int shift = leadingzeros(magnitude | 1);
    significand = magnitude << shift;
    exponent = magnitude != 0 ? bias + 63 - shift : tinyexponent;
}

SOFTEXTENDED_INLINE constexpr softextended::softextended(double value)
    : significand(0), exponent(tinyexponent), sign(0) {
    const uint64_t bits = __builtin_bit_cast(uint64_t, value);
    const uint32_t field = uint32_t(bits >> 52) & 0x7FF;
    sign = uint32_t(bits >> 48) & signbit;
    if (field - 1 < 0x7FE) {
        exponent = int32_t(field) - 1023 + bias;
        significand = integerbit | (bits << 11);
    } else if ((bits << 1) != 0) {
        *this = fromdouble(bits);
    }
}

SOFTEXTENDED_INLINE softextended::operator double() const {
    // Normal doubles: one rounding of the significand to 53 bits (up when the 11 bits below
    // and the last kept bit make more than half), a carry going on into the exponent field.
    const uint64_t signword = uint64_t(sign) << 48;
    const uint32_t field = uint32_t(exponent - (bias - 1023));  // double's field
    if (field - 1 < 2046) {
        uint64_t kept = significand >> 11;  // the integer bit at bit 52 adds the field's 1
        kept = kept + (((significand & 0x7FF) + (kept & 1) + 0x3FF) >> 11);
        return __builtin_bit_cast(double, signword | ((uint64_t(field - 1) << 52) + kept));
    }
    if (significand == 0) {
        return __builtin_bit_cast(double, signword);
    }
    return todouble(*this);
}

inline softextended softextended::frombits(extendedbits bits) {
    const int32_t field = bits.signexponent & maxfield;
    const int32_t exponent =
        field == 0 ? tinyexponent : (field == int32_t(maxfield) ? hugeexponent : field);
    return make(bits.signexponent & signbit, exponent, bits.significand);
}

inline extendedbits softextended::bits() const {
    const uint32_t field =
        exponent < 1 ? 0 : (exponent > int32_t(maxfield) - 1 ? maxfield : uint32_t(exponent));
    return {significand, uint16_t(sign | field)};
}

// Zeros, as the sums that start from zero and the products with zero meet them, stay inline:
// a zero and a normal number give the number; two zeros are negative only when both are. A
// zero added to a normal number (the terms of the net's zero coordinates, added to the sum)
// is answered before the sum's alignment: the sum then waits on nothing.
SOFTEXTENDED_INLINE softextended operator+(softextended a, softextended b) {
    if (b.iszero() && a.normal()) {
        return a;
    }
    const softextended result = softextended::sumnormal(a, b);
    if (__builtin_expect(result.handled(), 1)) {
        return result;
    }
    if (a.iszero()) {
        if (b.iszero()) {
            return softextended::make(a.sign & b.sign, softextended::tinyexponent, 0);
        }
        if (b.normal()) {
            return b;
        }
    }
    return softextended::special(softextended::addition, a, b);
}

SOFTEXTENDED_INLINE softextended operator-(softextended a, softextended b) {
    const softextended result = softextended::sumnormal(a, -b);
    if (__builtin_expect(result.handled(), 1)) {
        return result;
    }
    if (a.iszero()) {
        if (b.iszero()) {
            return softextended::make(a.sign & (b.sign ^ softextended::signbit),
                                      softextended::tinyexponent, 0);
        }
        if (b.normal()) {
            return -b;
        }
    } else if (b.iszero() && a.normal()) {
        return a;
    }
    return softextended::special(softextended::subtraction, a, b);
}

// The exponent of a product with a special operand is far out of range: one check.
SOFTEXTENDED_INLINE softextended operator*(softextended a, softextended b) {
    // A power of two (the basis's factors of 1 and 2) only moves the other's exponent. A zero
    // (the net's zero coordinates, and the terms they give) has no bit but perhaps that one
    // either: one test on the common path finds both, and a zero is answered before the
    // product is formed, which the sum would otherwise wait on.
    if ((a.significand << 1) == 0 || (b.significand << 1) == 0) {
        if ((a.iszero() || b.iszero()) && a.isfinite() && b.isfinite()) {
            return softextended::make(a.sign ^ b.sign, softextended::tinyexponent, 0);
        }
        const int32_t exponent = a.exponent + b.exponent - softextended::bias;
        if (uint32_t(exponent - 1) < softextended::maxfield - 1) {
            return softextended::make(a.sign ^ b.sign, exponent,
                                      a.significand ^ b.significand ^ softextended::integerbit);
        }
    }
    const extendedwords::pair product = extendedwords::multiply(a.significand, b.significand);
    // The product of two significands of [1, 2) lies in [1, 4): one place at most.
    const uint64_t shift = (product.high >> 63) ^ 1;
    const uint64_t high = (product.high << shift) | ((product.low >> 63) & shift);
    const uint64_t low = product.low << shift;
    const int32_t exponent = a.exponent + b.exponent - (softextended::bias - 1) - int32_t(shift);
    const uint32_t sign = a.sign ^ b.sign;
    if (__builtin_expect(uint32_t(exponent - 1) < softextended::maxfield - 2, 1)) {
        return softextended::rounded(sign, exponent, high, low);
    }
    return softextended::special(softextended::multiplication, a, b);
}

// One 128-by-64-bit division gives the 64-bit quotient; its remainder rounds it. With a normal
// divisor, the exponent of a quotient of a special dividend is far out of range.
SOFTEXTENDED_INLINE softextended operator/(softextended a, softextended b) {
    if (b.normal()) {
        const bool below = a.significand < b.significand;
        const extendedwords::pair division =
            below ? extendedwords::divide(a.significand, 0, b.significand)
                  : extendedwords::divide(a.significand >> 1, a.significand << 63, b.significand);
        const uint64_t quotient = division.high;
        const uint64_t remainder = division.low;
        const int32_t exponent = a.exponent - b.exponent + softextended::bias - (below ? 1 : 0);
        if (__builtin_expect(uint32_t(exponent - 1) < softextended::maxfield - 2, 1)) {
            // The remainder against the rest of the divisor, as the word below against half.
            const uint64_t rest = b.significand - remainder;
            const uint64_t up =
                uint64_t(remainder > rest) | (uint64_t(remainder == rest) & quotient & 1);
            const uint64_t roundedquotient = quotient + up;
            const uint32_t sign = a.sign ^ b.sign;
            if (roundedquotient == 0) {
                return softextended::make(sign, exponent + 1, softextended::integerbit);
            }
            return softextended::make(sign, exponent, roundedquotient);
        }
    }
    return softextended::special(softextended::division, a, b);
}

// The pixel rule's conversion: truncates toward zero and gives the low 16 bits of the integer
// as a signed number. False, and nothing written, for an infinity or a NaN.
bool lowsixteenbits(softextended value, int16_t* low);
// The closing report's "%5.1Lf": the exact binary value rounded to one decimal place to
// nearest, ties to even, right-aligned in five characters, as glibc prints it.
std::string fixedoneplace(softextended value);

// The x87 computes long double at 64 bits only while its precision control says so: sets
// it so in the calling thread (every thread that computes calls this first) and says whether
// a sum then keeps 64 bits (1 + 2^-63 is not 1). Always true elsewhere.
bool useextendedprecision();

#if LDBL_MANT_DIG == 64
#define BEZIER_HARDWARE_EXTENDED_AVAILABLE 1
bool lowsixteenbits(long double value, int16_t* low);
std::string fixedoneplace(long double value);

inline extendedbits bitsofhardware(long double value) {
    extendedbits bits;
    std::memcpy(&bits.significand, &value, 8);
    std::memcpy(&bits.signexponent, reinterpret_cast<const char*>(&value) + 8, 2);
    return bits;
}
inline long double hardwarefrombits(extendedbits bits) {
    long double value = 0;
    std::memcpy(&value, &bits.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.signexponent, 2);
    return value;
}
#endif

#if BEZIER_SOFT_EXTENDED
typedef softextended extended;
inline extendedbits bitsofextended(extended value) {
    return value.bits();
}
inline extended extendedfrombits(extendedbits bits) {
    return softextended::frombits(bits);
}
#else
static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit extended format");
typedef long double extended;
inline extendedbits bitsofextended(extended value) {
    return bitsofhardware(value);
}
inline extended extendedfrombits(extendedbits bits) {
    return hardwarefrombits(bits);
}
#endif
