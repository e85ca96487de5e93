#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// UTF-8, the programs' one encoder and one decoder of it.

// The number of bytes of a character's UTF-8 form, 1 to 4.
int utf8length(uint32_t character);

// Writes the UTF-8 form of a Unicode character into out (room for 4 bytes); returns the
// number of bytes written.
int utf8encode(uint32_t character, char* out);
void appendutf8(uint32_t character, std::string* out);

// Decodes a byte at a time, for text that arrives in pieces (a terminal's keys) as well as for
// whole strings.
struct utf8decoder {
    uint32_t character;  // the character so far
    int continuation;    // its bytes still to come
};

const int utf8incomplete = -1;   // the byte was taken; the character goes on
const int utf8broken = -2;       // the byte was taken and gives no character
const int utf8interrupted = -3;  // a character broke off before this byte, which is not taken

// Feeds one byte: a whole character (an ASCII byte is its own), or one of the three results
// above. A byte that begins no character (a stray continuation byte, 0xC0, 0xC1, 0xF5 and
// above) is broken, as is a character of several bytes below 0x80, so that no control byte
// hides in a longer form. After utf8interrupted the decoder is ready for the byte afresh.
int utf8decodebyte(utf8decoder* decoder, uint8_t byte);
