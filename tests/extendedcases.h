#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "surface/extended.h"

// Operands for comparing extended reals bit for bit: a table of hard cases and a generator
// of random canonical patterns over every exponent.

namespace extendedcases {

const uint64_t one = uint64_t(1) << 63;
const uint64_t allones = ~uint64_t(0);

inline extendedbits bitsof(uint16_t signexponent, uint64_t significand) {
    return extendedbits{significand, signexponent};
}

inline std::string show(extendedbits bits) {
    char text[40];
    std::snprintf(text, sizeof text, "%04x:%016llx", unsigned(bits.signexponent),
                  static_cast<unsigned long long>(bits.significand));
    return text;
}

inline bool same(extendedbits a, extendedbits b) {
    return a.signexponent == b.signexponent && a.significand == b.significand;
}

// Values where rounding, carries, the range ends and the special values meet; each also
// appears negated.
inline std::vector<extendedbits> hardcases() {
    const std::vector<extendedbits> positive = {
        bitsof(0, 0),                        // zero
        bitsof(0, 1),                        // smallest subnormal
        bitsof(0, 2),                        // two of them
        bitsof(0, 3),                        // odd, for ties of halving
        bitsof(0, one - 1),                  // largest subnormal
        bitsof(0, one >> 1),                 // a subnormal power of two
        bitsof(1, one),                      // smallest normal
        bitsof(1, one + 1),                  //
        bitsof(2, one),                      //
        bitsof(0x3FFF, one),                 // 1
        bitsof(0x3FFF, one + 1),             // 1 + ulp
        bitsof(0x3FFF, one + 2),             //
        bitsof(0x3FFF, one + 3),             //
        bitsof(0x3FFE, allones),             // 1 - ulp/2
        bitsof(0x3FFF, allones),             // 2 - ulp
        bitsof(0x3FFE, one),                 // 0.5
        bitsof(0x3FC0, one),                 // 2^-63: 1 + this is a tie
        bitsof(0x3FBF, one),                 // 2^-64
        bitsof(0x3FBF, one + 1),             // just above half an ulp of 1
        bitsof(0x3FBE, allones),             // just below
        bitsof(0x4000, one | (one >> 1)),    // 3
        bitsof(0x3FFD, 0xAAAAAAAAAAAAAAAB),  // 1/3
        bitsof(0x3FFB, 0xCCCCCCCCCCCCCCCD),  // 0.1
        bitsof(0x3FFB, 0xCCCCCCCCCCCCD000),  // 0.1 as a double
        bitsof(0x3FF5, 0x83126E978D4FE000),  // 0.001 as a double
        bitsof(0x3FEB, 0x8637BD05AF6C6800),  // 1e-6 as a double
        bitsof(0x4008, 0xA000000000000000),  // 320
        bitsof(0x400E, one),                 // 32768
        bitsof(0x400E, allones),             // 65536 - ulp
        bitsof(0x403E, allones),             // 2^64 - 1
        bitsof(0x7FFE, allones),             // largest normal
        bitsof(0x7FFE, one),                 //
        bitsof(0x7FFD, allones),             //
        bitsof(0x43FE, one),                 // 2^1023
        bitsof(0x3C01, one),                 // 2^-1022, double's smallest normal
        bitsof(0x3BCD, one),                 // 2^-1074, double's smallest subnormal
        bitsof(0x3BCC, one),                 // half of it
        bitsof(0x3BCC, one + 1),             //
        bitsof(0x43FE, 0xFFFFFFFFFFFFF800),  // double's largest
        bitsof(0x43FE, 0xFFFFFFFFFFFFFC00),  // tie between it and 2^1024
        bitsof(0x3FFF, 0x8000000000000400),  // tie to even for a double
        bitsof(0x3FFF, 0x8000000000000C00),  // tie to odd for a double
        bitsof(0x2000, 0xDEADBEEFCAFEF00D),  //
        bitsof(0x5FFF, 0x8123456789ABCDEF),  //
        bitsof(0x7FFF, one),                 // infinity
        bitsof(0x7FFF, 0xC000000000000000),  // quiet NaN (the default NaN's magnitude)
        bitsof(0x7FFF, 0xC000000000000001),  //
        bitsof(0x7FFF, 0xC000000000000002),  //
        bitsof(0x7FFF, 0x8000000000000001),  // signalling NaN
        bitsof(0x7FFF, 0xA5A5A5A5A5A5A5A5),  //
    };
    std::vector<extendedbits> cases = positive;
    for (extendedbits bits : positive) {
        cases.push_back(bitsof(bits.signexponent | 0x8000, bits.significand));
    }
    return cases;
}

// Random canonical patterns: every exponent, with a weight on the edges of the range and on
// significands ending in long runs of zeros or ones, where ties and carries live.
class randomextended {
   public:
    explicit randomextended(uint64_t seed) : engine(seed) {}

    extendedbits next() {
        const uint32_t pick = uint32_t(engine() % 16);
        uint32_t field;
        if (pick == 0) {
            field = uint32_t(engine() % 4);
        } else if (pick == 1) {
            field = 0x7FFF - uint32_t(engine() % 3);
        } else if (pick < 6) {
            field = 0x3FFF - 80 + uint32_t(engine() % 160);
        } else {
            field = uint32_t(engine() % 0x8000);
        }
        uint64_t significand = engine();
        const uint32_t shape = uint32_t(engine() % 4);
        const int run = int(engine() % 64);
        if (shape == 1) {
            significand = significand & (allones << run);
        } else if (shape == 2) {
            significand = significand | ~(allones << run);
        }
        if (field == 0) {
            significand = significand & ~one;
        } else {
            significand = significand | one;
        }
        if (field == 0x7FFF && (engine() % 2) == 0) {
            significand = one;
        }
        const uint16_t sign = (engine() % 2) != 0 ? 0x8000 : 0;
        return bitsof(uint16_t(sign | field), significand);
    }

    // A partner near the first operand's exponent, so that sums cancel and round.
    extendedbits near(extendedbits a) {
        extendedbits b = next();
        const int32_t field = int32_t(a.signexponent & 0x7FFF) + int32_t(engine() % 130) - 65;
        if (field > 0 && field < 0x7FFF && (engine() % 2) == 0) {
            b.signexponent = uint16_t((b.signexponent & 0x8000) | field);
            b.significand = b.significand | one;
        }
        return b;
    }

    uint64_t raw() { return engine(); }

   private:
    std::mt19937_64 engine;
};

}  // namespace extendedcases
