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

// A text as a web page's message shows it, which shows characters: its UTF-8 characters as
// they are, but control characters (C0, DEL, C1), the marks that reorder or hide text
// (bidirectional controls, zero-width ones) and bytes that are no character as \xNN of
// their bytes, and a backslash as two.
std::string escapedcharacters(const std::string& text);
// Its excerpt: the characters within the first excerptbytes bytes (a character cut there is
// left out whole), escaped as escapedcharacters does, then "..." when the text is longer.
std::string excerptedcharacters(const std::string& text);
