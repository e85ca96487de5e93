#pragma once

#include <string_view>

#include "surface/extended.h"

// A decimal number as the closing report writes one ("-12.5", "11.0", "3"): an optional sign,
// digits, and optionally a point and more digits. Read into the extended real exactly as it
// says: the nearest extended value, ties to the even one, on every build alike.
// False, and nothing written, for anything else, and for a number past the extended range.
bool extendedfromdecimal(std::string_view text, extended* value);
