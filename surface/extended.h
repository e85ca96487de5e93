#pragma once

#include <cfloat>

// All geometry is computed in the x87 80-bit extended format: 64-bit significand,
// 15-bit exponent, round to nearest. The frames depend on it to the last bit.
static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit extended format");

typedef long double extended;
