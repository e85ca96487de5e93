#pragma once

#include <cstdint>

// Code page 437: the character set of the programs' texts, on the console and on the
// graphics screen alike.

// The Unicode character that code page 437 shows for a byte: ASCII for 32..126, the picture
// characters of the screen font for 1..31 and 127 (16 is the right-pointing triangle U+25BA,
// 24 and 25 the up and down arrows), the accented letters, box drawing and symbols for
// 128..255, and 0 for 0.
uint16_t cp437unicode(uint8_t code);

// The code-page-437 code of a printable Unicode character (32..126 and the characters of
// 128..255), or -1 when code page 437 has none.
int cp437code(uint32_t codepoint);

// The code whose glyph shows a Unicode character, the pictures of 1..31 and 127 included (a
// character painted on a terminal that takes code-page-437 bytes), or -1.
int cp437glyphcode(uint32_t codepoint);
