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

// The 80-bit pattern: significand (bit 63 the integer bit) and sign with biased exponent.
struct extendedbits {
    uint64_t significand;
    uint16_t signexponent;
};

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
    // Strictly below, for operands that are not NaN; the two zeros are equal.
    bool below(softextended b) const {
        if (iszero() && b.iszero()) {
            return false;
        }
        if (negative() != b.negative()) {
            return negative();
        }
        const bool smaller =
            field() != b.field() ? field() < b.field() : significand < b.significand;
        const bool larger =
            field() != b.field() ? field() > b.field() : significand > b.significand;
        return negative() ? larger : smaller;
    }

    static int leadingzeros(uint64_t value) { return __builtin_clzll(value); }
    static int leadingzeros(wide value) {
        const uint64_t high = uint64_t(value >> 64);
        return high != 0 ? leadingzeros(high) : 64 + leadingzeros(uint64_t(value));
    }

    // Rounds a significand whose leading bit is bit 127 to 64 bits, to nearest even. The
    // value is significand * 2^(field - bias - 127); fields outside the normal range go to
    // infinity or to the subnormals.
    static softextended round(bool negative, int32_t field, wide significand) {
        if (field < 1) {
            return roundtiny(negative, field, significand);
        }
        uint64_t high = uint64_t(significand >> 64);
        const uint64_t low = uint64_t(significand);
        if (low > integerbit || (low == integerbit && (high & 1) != 0)) {
            high = high + 1;
            if (high == 0) {
                high = integerbit;
                field = field + 1;
            }
        }
        if (field >= maxfield) {
            return infinity(negative);
        }
        return softextended(negative, field, high);
    }
    static softextended infinity(bool negative) {
        return softextended(negative, maxfield, integerbit);
    }

    // Both operands normal; b is subtracted when the signs differ.
    static softextended addnormal(softextended a, softextended b) {
        if (a.field() < b.field() || (a.field() == b.field() && a.significand < b.significand)) {
            const softextended larger = b;
            b = a;
            a = larger;
        }
        return addordered(a.negative(), a.field(), a.significand, b.negative(), b.field(),
                          b.significand);
    }
    // |a| >= |b|, both significands with the integer bit set. 63 bits below the significand
    // and a sticky bit for what is shifted out keep the rounding exact.
    static softextended addordered(bool anegative, int32_t afield, uint64_t asignificand,
                                   bool bnegative, int32_t bfield, uint64_t bsignificand) {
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
    static softextended multiplynormal(bool negative, int32_t afield, uint64_t asignificand,
                                       int32_t bfield, uint64_t bsignificand) {
        const wide product = wide(asignificand) * bsignificand;
        const int shift = int(product >> 127) ^ 1;
        return round(negative, afield + bfield - bias + 1 - shift, product << shift);
    }
    // One 128-by-64-bit division gives the 64-bit quotient; its remainder rounds it.
    static softextended dividenormal(bool negative, int32_t afield, uint64_t asignificand,
                                     int32_t bfield, uint64_t bsignificand) {
        const bool below = asignificand < bsignificand;
        const wide numerator = wide(asignificand) << (below ? 64 : 63);
        uint64_t quotient = uint64_t(numerator / bsignificand);
        const uint64_t remainder = uint64_t(numerator - wide(quotient) * bsignificand);
        int32_t field = afield - bfield + bias - (below ? 1 : 0);
        if (field < 1) {
            return dividetiny(negative, field, quotient, remainder, bsignificand);
        }
        const uint64_t rest = bsignificand - remainder;
        if (remainder > rest || (remainder == rest && (quotient & 1) != 0)) {
            quotient = quotient + 1;
            if (quotient == 0) {
                quotient = integerbit;
                field = field + 1;
            }
        }
        if (field >= maxfield) {
            return infinity(negative);
        }
        return softextended(negative, field, quotient);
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
    static softextended defaultnan() { return softextended(true, maxfield, 0xC000000000000000); }
    static softextended unpacked(softextended a, int32_t* field);

    friend bool lowsixteenbits(softextended value, int16_t* low);
    friend std::string fixedoneplace(softextended value);

    uint64_t significand;
    uint16_t signexponent;
};

inline softextended::softextended(int32_t value) {
    if (value == 0) {
        *this = softextended(false, 0, 0);
        return;
    }
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(int64_t(value)) : uint64_t(value);
    const int shift = leadingzeros(magnitude);
    *this = softextended(value < 0, bias + 63 - shift, magnitude << shift);
}

inline softextended::softextended(double value) {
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

inline softextended::operator double() const {
    return todouble(*this);
}

inline softextended softextended::frombits(extendedbits bits) {
    softextended value;
    value.significand = bits.significand;
    value.signexponent = bits.signexponent;
    return value;
}

inline softextended operator+(softextended a, softextended b) {
    if (a.normal() && b.normal()) {
        return softextended::addnormal(a, b);
    }
    return softextended::addspecial(a, b);
}

// A NaN subtrahend keeps its sign, as the x87 gives it back unchanged.
inline softextended operator-(softextended a, softextended b) {
    if (a.normal() && b.normal()) {
        return softextended::addnormal(a, -b);
    }
    return b.isnan() ? softextended::addspecial(a, b) : softextended::addspecial(a, -b);
}

inline softextended operator*(softextended a, softextended b) {
    if (a.normal() && b.normal()) {
        return softextended::multiplynormal(a.negative() != b.negative(), a.field(), a.significand,
                                            b.field(), b.significand);
    }
    return softextended::multiplyspecial(a, b);
}

inline softextended operator/(softextended a, softextended b) {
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
