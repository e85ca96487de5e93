#pragma once

#include <cstddef>
#include <string>

// A text as a message may show it: the bytes that are not printable ASCII (control bytes,
// escape sequences, bytes above 126) as \xNN, and a backslash as two.
std::string escapedtext(const std::string& text);

// The most bytes of an input that a message echoes.
const size_t excerptbytes = 40;
// A short excerpt of a text as a message may show it: the first excerptbytes bytes, escaped
// as escapedtext does, and "..." after them when the text is longer, so that no input,
// however long, makes a long message.
std::string excerptedtext(const std::string& text);
