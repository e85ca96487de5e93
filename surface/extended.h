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

class softextended {
   public:
    softextended() = default;
    constexpr softextended(int32_t value);  // exact
    constexpr softextended(double value);   // exact
    explicit operator double() const;

    static softextended frombits(extendedbits bits);
    extendedbits bits() const { return {significand, signexponent}; }

    friend softextended operator+(softextended a, softextended b);
    friend softextended operator-(softextended a, softextended b);
    friend softextended operator*(softextended a, softextended b);
    friend softextended operator/(softextended a, softextended b);
    friend softextended operator-(softextended a) {
        a.signexponent ^= signbit;
        return a;
    }
    softextended& operator+=(softextended b) { return *this = *this + b; }
    softextended& operator-=(softextended b) { return *this = *this - b; }
    softextended& operator*=(softextended b) { return *this = *this * b; }
    softextended& operator/=(softextended b) { return *this = *this / b; }

    friend bool operator==(softextended a, softextended b) {
        return !a.isnan() && !b.isnan() && (a.samebits(b) || (a.iszero() && b.iszero()));
    }
    friend bool operator!=(softextended a, softextended b) { return !(a == b); }
    friend bool operator<(softextended a, softextended b) { return ordered(a, b) && a.below(b); }
    friend bool operator>(softextended a, softextended b) { return ordered(a, b) && b.below(a); }
    friend bool operator<=(softextended a, softextended b) { return ordered(a, b) && !b.below(a); }
    friend bool operator>=(softextended a, softextended b) { return ordered(a, b) && !a.below(b); }

    bool isnan() const { return field() == maxfield && (significand << 1) != 0; }
    bool isfinite() const { return field() != maxfield; }
    bool iszero() const { return field() == 0 && significand == 0; }
    bool negative() const { return (signexponent & signbit) != 0; }

   private:
    static const uint16_t signbit = 0x8000;
    static const uint16_t maxfield = 0x7FFF;
    static const int bias = 16383;
    static const uint64_t integerbit = uint64_t(1) << 63;
    __extension__ typedef unsigned __int128 wide;

    constexpr softextended(bool negative, int32_t field, uint64_t bits)
        : significand(bits), signexponent(uint16_t((negative ? signbit : 0) | uint32_t(field))) {}

    uint16_t field() const { return signexponent & maxfield; }
    bool normal() const { return uint16_t(field() - 1) < maxfield - 1; }
    bool samebits(softextended b) const {
        return significand == b.significand && signexponent == b.signexponent;
    }
    static bool ordered(softextended a, softextended b) { return !a.isnan() && !b.isnan(); }
    // The magnitudes in order are the patterns in order: the field, then the significand.
    // Combined, not branched on: which is larger comes as the data has it.
    SOFTEXTENDED_INLINE bool magnitudebelow(softextended b) const {
        const unsigned fieldbelow = field() < b.field() ? 1 : 0;
        const unsigned fieldsame = field() == b.field() ? 1 : 0;
        return (fieldbelow | (fieldsame & (significand < b.significand ? 1 : 0))) != 0;
    }
    // Strictly below, for operands that are not NaN; the two zeros are equal. Against a
    // constant (the basis's 0 and 1) most of it is known when the program is built.
    SOFTEXTENDED_INLINE bool below(softextended b) const {
        if (negative() != b.negative()) {
            return negative() && !(iszero() && b.iszero());
        }
        return negative() ? b.magnitudebelow(*this) : magnitudebelow(b);
    }

    SOFTEXTENDED_INLINE static constexpr int leadingzeros(uint64_t value) {
        return __builtin_clzll(value);
    }
    SOFTEXTENDED_INLINE static int leadingzeros(wide value) {
        const uint64_t high = uint64_t(value >> 64);
        return high != 0 ? leadingzeros(high) : 64 + leadingzeros(uint64_t(value));
    }

    // Rounds a significand whose leading bit is bit 127 to 64 bits, to nearest even. The
    // value is significand * 2^(field - bias - 127); fields outside the normal range go to
    // infinity or to the subnormals.
    SOFTEXTENDED_INLINE static softextended round(bool negative, int32_t field, wide significand) {
        if (field < 1) {
            return roundtiny(negative, field, significand);
        }
        return roundword(negative, field, uint64_t(significand >> 64), uint64_t(significand));
    }
    static softextended infinity(bool negative) {
        return softextended(negative, maxfield, integerbit);
    }

    // Both operands normal; b is subtracted when the signs differ. Exponents at most 63 apart
    // take 64-bit words: what b loses in the alignment is kept whole in a second word, so the
    // rounding is exact. Everything else takes the 128-bit way.
    SOFTEXTENDED_INLINE static softextended addnormal(softextended a, softextended b) {
        // Which operand is larger comes as the data has it: selected, not branched on.
        const bool swap = a.magnitudebelow(b);
        const softextended larger = swap ? b : a;
        b = swap ? a : b;
        a = larger;
        const int32_t distance = a.field() - b.field();
        if (distance < 64) {
            const uint64_t aligned = b.significand >> distance;
            const uint64_t out = (b.significand << 1) << (63 - distance);
            if (a.negative() == b.negative()) {
                return addaligned(a.negative(), a.field(), a.significand, aligned, out);
            }
            const uint64_t high = a.significand - aligned - (out != 0 ? 1 : 0);
            const uint64_t low = 0 - out;
            if (high != 0) {
                const int shift = leadingzeros(high);
                if (shift < a.field()) {
                    const uint64_t shiftedhigh = (high << shift) | ((low >> 1) >> (63 - shift));
                    return roundword(a.negative(), a.field() - shift, shiftedhigh, low << shift);
                }
            }
        }
        return addordered(a.negative(), a.field(), a.significand, b.negative(), b.field(),
                          b.significand);
    }
    SOFTEXTENDED_INLINE static softextended addaligned(bool negative, int32_t field,
                                                       uint64_t asignificand, uint64_t aligned,
                                                       uint64_t out) {
        const uint64_t sum = asignificand + aligned;
        // A carry shifts the sum down: its lowest bit joins the word below, whose own lowest
        // bit stays as a sticky bit. Selected, not branched, as a carry comes as it likes.
        const uint64_t carry = sum < aligned ? 1 : 0;
        const uint64_t kept = (sum >> carry) | (carry << 63);
        const uint64_t carriedout = (sum << 63) | (out >> 1) | (out & 1);
        return roundword(negative, field + int32_t(carry), kept, carry != 0 ? carriedout : out);
    }
    // A significand with its integer bit set and the word below it, to nearest even.
    SOFTEXTENDED_INLINE static softextended roundword(bool negative, int32_t field, uint64_t high,
                                                      uint64_t low) {
        const uint64_t up = uint64_t(low > integerbit) | (uint64_t(low == integerbit) & high & 1);
        return roundedup(negative, field, high, up);
    }
    // Rounding goes either way as the data has it, so it is added rather than branched on.
    SOFTEXTENDED_INLINE static softextended roundedup(bool negative, int32_t field, uint64_t high,
                                                      uint64_t up) {
        high = high + up;
        if (high == 0) {
            high = integerbit;
            field = field + 1;
        }
        if (field >= maxfield) {
            return infinity(negative);
        }
        return softextended(negative, field, high);
    }
    // |a| >= |b|, both significands with the integer bit set. 63 bits below the significand
    // and a sticky bit for what is shifted out keep the rounding exact.
    SOFTEXTENDED_INLINE static softextended addordered(bool anegative, int32_t afield,
                                                       uint64_t asignificand, bool bnegative,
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
            return softextended(false, 0, 0);
        }
        const int shift = leadingzeros(sum);
        return round(anegative, afield + 1 - shift, sum << shift);
    }
    SOFTEXTENDED_INLINE static softextended multiplynormal(bool negative, int32_t afield,
                                                           uint64_t asignificand, int32_t bfield,
                                                           uint64_t bsignificand) {
        // A power of two (the basis's factors of 1) only moves the other's exponent.
        if (asignificand == integerbit || bsignificand == integerbit) {
            const int32_t field = afield + bfield - bias;
            if (field >= 1 && field < maxfield) {
                return softextended(negative, field, asignificand ^ bsignificand ^ integerbit);
            }
        }
        uint64_t high = 0;
        uint64_t low = 0;
        multiplywords(asignificand, bsignificand, &high, &low);
        // The product of two significands of [1, 2) lies in [1, 4): one place at most.
        const uint64_t shift = (high >> 63) ^ 1;
        high = (high << shift) | ((low >> 63) & shift);
        low = low << shift;
        const int32_t field = afield + bfield - bias + 1 - int32_t(shift);
        if (field < 1) {
            return roundtiny(negative, field, (wide(high) << 64) | low);
        }
        return roundword(negative, field, high, low);
    }
    SOFTEXTENDED_INLINE static void multiplywords(uint64_t a, uint64_t b, uint64_t* high,
                                                  uint64_t* low) {
#if BEZIER_SOFT_DIGITS32
        const uint64_t a0 = uint32_t(a), a1 = a >> 32, b0 = uint32_t(b), b1 = b >> 32;
        const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const uint64_t middle = (p00 >> 32) + uint32_t(p01) + uint32_t(p10);
        *low = (middle << 32) | uint32_t(p00);
        *high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
#else
        const wide product = wide(a) * b;
        *high = uint64_t(product >> 64);
        *low = uint64_t(product);
#endif
    }
    // One 128-by-64-bit division gives the 64-bit quotient; its remainder rounds it.
    SOFTEXTENDED_INLINE static softextended dividenormal(bool negative, int32_t afield,
                                                         uint64_t asignificand, int32_t bfield,
                                                         uint64_t bsignificand) {
        const bool below = asignificand < bsignificand;
        uint64_t remainder = 0;
        uint64_t quotient =
            below ? dividewords(asignificand, 0, bsignificand, &remainder)
                  : dividewords(asignificand >> 1, asignificand << 63, bsignificand, &remainder);
        int32_t field = afield - bfield + bias - (below ? 1 : 0);
        if (field < 1) {
            return dividetiny(negative, field, quotient, remainder, bsignificand);
        }
        const uint64_t rest = bsignificand - remainder;
        return roundedup(negative, field, quotient,
                         uint64_t(remainder > rest) | (uint64_t(remainder == rest) & quotient & 1));
    }

    // (high * 2^64 + low) / divisor for high < divisor, so that the quotient fits in 64 bits;
    // the divisor has its top bit set. A power of two (the binomial's divisions by 1 and 2)
    // is a shift; otherwise one instruction on x86-64, or two 32-bit quotient digits.
    SOFTEXTENDED_INLINE static uint64_t dividewords(uint64_t high, uint64_t low, uint64_t divisor,
                                                    uint64_t* remainder) {
        if (divisor == integerbit) {
            *remainder = low & (integerbit - 1);
            return (high << 1) | (low >> 63);
        }
#if BEZIER_SOFT_DIGITS32
        return dividedigits(high, low, divisor, remainder);
#elif defined(__x86_64__)
        uint64_t quotient;
        __asm__("divq %4" : "=a"(quotient), "=d"(*remainder) : "a"(low), "d"(high), "rm"(divisor));
        return quotient;
#else
        const wide numerator = (wide(high) << 64) | low;
        const uint64_t quotient = uint64_t(numerator / divisor);
        *remainder = uint64_t(numerator - wide(quotient) * divisor);
        return quotient;
#endif
    }
    // Long division in base 2^32 with a normalised divisor: each quotient digit estimated
    // from the top digits by one 64 / 32-bit division, then corrected (at most twice).
    SOFTEXTENDED_INLINE static uint64_t dividedigits(uint64_t high, uint64_t low, uint64_t divisor,
                                                     uint64_t* remainder) {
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
        *remainder = ((middle << 32) | lowlow) - second * divisor;
        return (first << 32) | second;
    }

    static softextended roundtiny(bool negative, int32_t field, wide significand);
    static softextended dividetiny(bool negative, int32_t field, uint64_t quotient,
                                   uint64_t remainder, uint64_t divisor);
    static softextended addspecial(softextended a, softextended b);
    static softextended multiplyspecial(softextended a, softextended b);
    static softextended dividespecial(softextended a, softextended b);
    static softextended fromdouble(uint64_t bits);
    static double todouble(softextended a);
    static softextended nan(softextended a, softextended b);
    static softextended defaultnan() {
        return softextended(true, maxfield, 0xC000000000000000);
    }
    static softextended unpacked(softextended a, int32_t* field);

    friend bool lowsixteenbits(softextended value, int16_t* low);
    friend std::string fixedoneplace(softextended value);

    uint64_t significand;
    uint16_t signexponent;
};

// Both conversions are constant expressions, so that the programs' constants are converted
// when they are built (__builtin_bit_cast: the web build's library has no std::bit_cast).
SOFTEXTENDED_INLINE constexpr softextended::softextended(int32_t value)
    : significand(0), signexponent(value < 0 ? signbit : 0) {
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(int64_t(value)) : uint64_t(value);
    if (magnitude != 0) {
        const int shift = leadingzeros(magnitude);
        significand = magnitude << shift;
        signexponent = uint16_t(signexponent | uint32_t(bias + 63 - shift));
    }
}

SOFTEXTENDED_INLINE constexpr softextended::softextended(double value)
    : significand(0), signexponent(0) {
    const uint64_t bits = __builtin_bit_cast(uint64_t, value);
    const uint32_t field = uint32_t(bits >> 52) & 0x7FF;
    if (field - 1 < 0x7FE) {
        *this = softextended((bits >> 63) != 0, int32_t(field) - 1023 + bias,
                             integerbit | (bits << 11));
    } else if ((bits << 1) == 0) {
        *this = softextended((bits >> 63) != 0, 0, 0);
    } else {
        *this = fromdouble(bits);
    }
}

SOFTEXTENDED_INLINE softextended::operator double() const {
    // Normal doubles: one rounding of the significand to 53 bits (up when the 11 bits below
    // and the last kept bit make more than half), a carry going on into the exponent field.
    const uint64_t sign = uint64_t(signexponent >> 15) << 63;
    const uint32_t field = uint32_t(this->field()) - uint32_t(bias - 1023);  // double's field
    if (field - 1 < 2046) {
        uint64_t kept = significand >> 11;  // the integer bit at bit 52 adds the field's 1
        kept = kept + (((significand & 0x7FF) + (kept & 1) + 0x3FF) >> 11);
        return __builtin_bit_cast(double, sign | ((uint64_t(field - 1) << 52) + kept));
    }
    if (significand == 0) {
        return __builtin_bit_cast(double, sign);
    }
    return todouble(*this);
}

inline softextended softextended::frombits(extendedbits bits) {
    softextended value;
    value.significand = bits.significand;
    value.signexponent = bits.signexponent;
    return value;
}

// A zero and a normal number, as the sums that start from zero meet them, stay inline.
SOFTEXTENDED_INLINE softextended operator+(softextended a, softextended b) {
    if (a.normal() && b.normal()) {
        return softextended::addnormal(a, b);
    }
    if (a.iszero() && b.normal()) {
        return b;
    }
    if (b.iszero() && a.normal()) {
        return a;
    }
    return softextended::addspecial(a, b);
}

// A NaN subtrahend keeps its sign, as the x87 gives it back unchanged.
SOFTEXTENDED_INLINE softextended operator-(softextended a, softextended b) {
    if (a.normal() && b.normal()) {
        return softextended::addnormal(a, -b);
    }
    return b.isnan() ? softextended::addspecial(a, b) : softextended::addspecial(a, -b);
}

SOFTEXTENDED_INLINE softextended operator*(softextended a, softextended b) {
    if (a.normal() && b.normal()) {
        return softextended::multiplynormal(a.negative() != b.negative(), a.field(), a.significand,
                                            b.field(), b.significand);
    }
    // A zero coordinate or basis value times a normal number.
    if ((a.iszero() && b.normal()) || (b.iszero() && a.normal())) {
        return softextended(a.negative() != b.negative(), 0, 0);
    }
    return softextended::multiplyspecial(a, b);
}

SOFTEXTENDED_INLINE softextended operator/(softextended a, softextended b) {
    if (a.normal() && b.normal()) {
        return softextended::dividenormal(a.negative() != b.negative(), a.field(), a.significand,
                                          b.field(), b.significand);
    }
    return softextended::dividespecial(a, b);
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
