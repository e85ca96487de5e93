#pragma once

#include <cstddef>
#include <string>

// A text as a message shows it, on standard error or on the web page: its UTF-8 characters
// as they are, so that a name is echoed as it was typed, but control characters (C0, DEL,
// C1, escape sequences among them), the marks that reorder or hide text (bidirectional
// controls, zero-width ones) and bytes that are no character as \xNN of their bytes, and a
// backslash as two.
std::string escapedtext(const std::string& text);

// The most bytes of an input that a message echoes.
const size_t excerptbytes = 40;
// A short excerpt of a text as a message may show it: the characters within the first
// excerptbytes bytes (a character cut there is left out whole), escaped as escapedtext does,
// then "..." when the text is longer, so that no input, however long, makes a long message.
std::string excerptedtext(const std::string& text);
