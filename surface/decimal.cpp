#include "surface/decimal.h"

#include <bit>
#include <cstdint>
#include <vector>

// The decimal is the fraction digits / 10^places, exactly, in natural numbers of any size;
// its nearest extended value comes from their quotient, with the remainder deciding the last
// bit. One path of integer steps for every build, so that the x87 and the software real read
// a net to the same bits.

namespace {

// A natural number as 32-bit digits, the lowest first, with no zero digit on top.
typedef std::vector<uint32_t> natural;

void trim(natural& n) {
    while (!n.empty() && n.back() == 0) {
        n.pop_back();
    }
}

void multiplyadd(natural& n, uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& digit : n) {
        const uint64_t product = uint64_t(digit) * factor + carry;
        digit = uint32_t(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        n.push_back(uint32_t(carry));
    }
}

int64_t bitlength(const natural& n) {
    return n.empty() ? 0 : 32 * int64_t(n.size() - 1) + 32 - std::countl_zero(n.back());
}

natural shifted(const natural& n, int64_t bits) {
    natural out(size_t(bits / 32), 0);
    const unsigned part = unsigned(bits % 32);
    uint32_t carry = 0;
    for (uint32_t digit : n) {
        out.push_back(part == 0 ? digit : (digit << part) | carry);
        carry = part == 0 ? 0 : digit >> (32 - part);
    }
    if (carry != 0) {
        out.push_back(carry);
    }
    trim(out);
    return out;
}

int compare(const natural& a, const natural& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (size_t k = a.size(); k-- > 0;) {
        if (a[k] != b[k]) {
            return a[k] < b[k] ? -1 : 1;
        }
    }
    return 0;
}

// a - b, for a at least b.
void subtract(natural& a, const natural& b) {
    uint64_t borrow = 0;
    for (size_t k = 0; k < a.size(); k++) {
        const uint64_t take = (k < b.size() ? b[k] : 0) + borrow;
        borrow = a[k] < take ? 1 : 0;
        a[k] = uint32_t((uint64_t(a[k]) + (borrow << 32)) - take);
    }
    trim(a);
}

// The quotient numerator * 2^shift / denominator, below 2^64, rounded to nearest, ties to
// even; true in *carried when the rounding carried it to 2^64, and in *short when it is
// below 2^63 before rounding.
uint64_t roundedquotient(const natural& numerator, const natural& denominator, int64_t shift,
                         bool* carried, bool* belowhalf = nullptr) {
    natural rest = shift >= 0 ? shifted(numerator, shift) : numerator;
    const natural divisor = shift >= 0 ? denominator : shifted(denominator, -shift);
    uint64_t quotient = 0;
    for (int bit = 63; bit >= 0; bit--) {
        natural part = shifted(divisor, bit);
        if (compare(rest, part) >= 0) {
            subtract(rest, part);
            quotient |= uint64_t(1) << bit;
        }
    }
    if (belowhalf != nullptr) {
        *belowhalf = quotient < (uint64_t(1) << 63);
    }
    const int half = compare(shifted(rest, 1), divisor);
    const bool up = half > 0 || (half == 0 && (quotient & 1) != 0);
    *carried = up && quotient == UINT64_MAX;
    return up ? quotient + 1 : quotient;
}

constexpr int64_t bias = 16383;
constexpr int64_t fieldlimit = 0x7FFF;  // the field of infinities and NaNs
// Values below the smallest normal one are counts of 2^-16445.
constexpr int64_t subnormalshift = bias + 62;
// More digits than the largest extended value has, with room for its tenths.
constexpr size_t mostdigits = 6000;

// The parts of the text: its sign, and its digits with how many of them follow the point.
bool readdecimal(std::string_view text, bool* negative, natural* digits, int64_t* places) {
    size_t at = 0;
    *negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        *negative = text[at] == '-';
        at++;
    }
    size_t count = 0, afterpoint = 0;
    bool point = false;
    for (; at < text.size(); at++) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9' || ++count > mostdigits) {
            return false;
        }
        multiplyadd(*digits, 10, uint32_t(c - '0'));
        afterpoint += point ? 1 : 0;
    }
    trim(*digits);
    *places = int64_t(afterpoint);
    // At least one digit before the point: "5", "5.0" and "-0.5", not ".5", "5." or "-".
    return count > afterpoint && (!point || afterpoint > 0);
}

}  // namespace

bool extendedfromdecimal(std::string_view text, extended* value) {
    bool negative = false;
    natural numerator;
    int64_t places = 0;
    if (!readdecimal(text, &negative, &numerator, &places)) {
        return false;
    }
    const uint16_t sign = negative ? 0x8000 : 0;
    if (numerator.empty()) {
        *value = extendedfrombits({0, sign});
        return true;
    }
    natural denominator{1};
    for (int64_t k = 0; k < places; k++) {
        multiplyadd(denominator, 10, 0);
    }
    // The quotient scaled by 2^shift lies in [2^62, 2^64); one more bit when below 2^63.
    int64_t shift = 63 - (bitlength(numerator) - bitlength(denominator));
    bool carried = false, below = false;
    uint64_t significand = roundedquotient(numerator, denominator, shift, &carried, &below);
    if (below) {
        shift++;
        significand = roundedquotient(numerator, denominator, shift, &carried);
    }
    int64_t field = bias + 63 - shift;
    if (carried) {
        significand = uint64_t(1) << 63;
        field++;
    }
    if (field >= fieldlimit) {
        return false;
    }
    if (field <= 0) {
        significand = roundedquotient(numerator, denominator, subnormalshift, &carried);
        field = significand >> 63;  // rounded up to the smallest normal value
    }
    *value = extendedfrombits({significand, uint16_t(sign | uint16_t(field))});
    return true;
}
