#pragma once

#include <charconv>
#include <string>

// The escape sequences that every way of painting a frame on a terminal uses.

// A frame is one synchronized update, so the terminal never shows half of it.
inline constexpr char syncbegin[] = "\x1b[?2026h";
inline constexpr char syncend[] = "\x1b[?2026l";

inline void appendnumber(int value, std::string* out) {
    char digits[16];
    std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out->append(digits, end.ptr);
}

inline void appendcursorto(int row, int column, std::string* out) {
    *out += "\x1b[";
    appendnumber(row + 1, out);
    out->push_back(';');
    appendnumber(column + 1, out);
    out->push_back('H');
}
