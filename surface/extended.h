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

class softextended {
   public:
    softextended() = default;
    softextended(int32_t value);  // exact
    softextended(double value);   // exact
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

    softextended(bool negative, int32_t field, uint64_t bits)
        : significand(bits), signexponent(uint16_t((negative ? signbit : 0) | uint32_t(field))) {}

    uint16_t field() const { return signexponent & maxfield; }
    bool normal() const { return uint16_t(field() - 1) < maxfield - 1; }
    bool samebits(softextended b) const {
        return significand == b.significand && signexponent == b.signexponent;
    }
    static bool ordered(softextended a, softextended b) { return !a.isnan() && !b.isnan(); }
    // Strictly below, for operands that are not NaN. The magnitudes in order are the patterns
    // in order; a key about the middle of the 128-bit range puts the negative ones below, and
    // the two zeros on the same key.
    SOFTEXTENDED_INLINE wide magnitude() const { return (wide(field()) << 64) | significand; }
    SOFTEXTENDED_INLINE wide orderkey() const {
        const wide middle = wide(1) << 127;
        return negative() ? middle - magnitude() : middle + magnitude();
    }
    SOFTEXTENDED_INLINE bool below(softextended b) const { return orderkey() < b.orderkey(); }

    SOFTEXTENDED_INLINE static int leadingzeros(uint64_t value) { return __builtin_clzll(value); }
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
        const bool swap = a.magnitude() < b.magnitude();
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
        const wide product = wide(asignificand) * bsignificand;
        const int shift = int(product >> 127) ^ 1;
        return round(negative, afield + bfield - bias + 1 - shift, product << shift);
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

    // (high * 2^64 + low) / divisor for high < divisor, so that the quotient fits in 64 bits:
    // one instruction on x86-64.
    SOFTEXTENDED_INLINE static uint64_t dividewords(uint64_t high, uint64_t low, uint64_t divisor,
                                                    uint64_t* remainder) {
#if defined(__x86_64__)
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

SOFTEXTENDED_INLINE softextended::softextended(int32_t value) {
    if (value == 0) {
        *this = softextended(false, 0, 0);
        return;
    }
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(int64_t(value)) : uint64_t(value);
    const int shift = leadingzeros(magnitude);
    *this = softextended(value < 0, bias + 63 - shift, magnitude << shift);
}

SOFTEXTENDED_INLINE softextended::softextended(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t field = uint32_t(bits >> 52) & 0x7FF;
    if (field - 1 < 0x7FE) {
        *this = softextended((bits >> 63) != 0, int32_t(field) - 1023 + bias,
                             integerbit | (bits << 11));
        return;
    }
    *this = fromdouble(bits);
}

SOFTEXTENDED_INLINE softextended::operator double() const {
    // Normal doubles: one rounding of the significand to 53 bits, a carry going on into the
    // exponent field.
    const int32_t exponent = int32_t(field()) - bias;
    if (exponent >= -1022 && exponent <= 1023) {
        const uint64_t rest = significand & 0x7FF;
        uint64_t kept = significand >> 11;
        kept = kept + (uint64_t(rest > 0x400) | (uint64_t(rest == 0x400) & kept & 1));
        const uint64_t bits =
            (uint64_t(negative() ? 1 : 0) << 63) | ((uint64_t(exponent + 1022) << 52) + kept);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    return todouble(*this);
}

inline softextended softextended::frombits(extendedbits bits) {
    softextended value;
    value.significand = bits.significand;
    value.signexponent = bits.signexponent;
    return value;
}

SOFTEXTENDED_INLINE softextended operator+(softextended a, softextended b) {
    if (a.normal() && b.normal()) {
        return softextended::addnormal(a, b);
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
