#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>

#include "surface/extended.h"

// Values at the edges of the extended range, made from their bit patterns so that the tests
// read the same with either extended type.

inline extended extendedof(uint16_t signexponent, uint64_t significand) {
    return extendedfrombits(extendedbits{significand, signexponent});
}

// 2^n for n within the normal range.
inline extended twotothe(int n) {
    return extendedof(uint16_t(16383 + n), uint64_t(1) << 63);
}
inline extended largestextended() {
    return extendedof(0x7FFE, ~uint64_t(0));
}
inline extended smallestsubnormal() {
    return extendedof(0, 1);
}
inline extended infiniteextended() {
    return extendedof(0x7FFF, uint64_t(1) << 63);
}
inline extended quietnan() {
    return extendedof(0x7FFF, uint64_t(3) << 62);
}
inline bool finiteextended(extended value) {
    return (bitsofextended(value).signexponent & 0x7FFF) != 0x7FFF;
}

// The neighbour of a finite value one unit in the last place away from zero (towards zero
// when `towardzero`); a zero's neighbour away from zero is the smallest subnormal.
inline extended neighbour(extended value, bool towardzero) {
    extendedbits bits = bitsofextended(value);
    uint32_t field = bits.signexponent & 0x7FFF;
    const uint16_t sign = bits.signexponent & 0x8000;
    const uint64_t integerbit = uint64_t(1) << 63;
    if (towardzero) {
        if (bits.significand == integerbit && field > 1) {
            bits.significand = ~uint64_t(0);
            field = field - 1;
        } else {
            bits.significand = bits.significand - 1;
            if (field == 1 && bits.significand < integerbit) {
                field = 0;
            }
        }
    } else {
        bits.significand = bits.significand + 1;
        if (bits.significand == 0) {
            bits.significand = integerbit;
            field = field + 1;
        } else if (field == 0 && bits.significand == integerbit) {
            field = 1;
        }
    }
    return extendedof(uint16_t(sign | field), bits.significand);
}
inline extended nextup(extended value) {
    if (value == 0) {
        return smallestsubnormal();
    }
    return neighbour(value, value < 0);
}
inline extended nextdown(extended value) {
    if (value == 0) {
        return -smallestsubnormal();
    }
    return neighbour(value, value > 0);
}

#if BEZIER_SOFT_EXTENDED
// Failure messages show the nearest double and the 80-bit pattern.
inline std::ostream& operator<<(std::ostream& out, const softextended& value) {
    const extendedbits bits = value.bits();
    char text[64];
    std::snprintf(text, sizeof text, "%.17g [%04x %016llx]", double(value),
                  unsigned(bits.signexponent), static_cast<unsigned long long>(bits.significand));
    return out << text;
}
#endif
