/*
 * Converts between Unicode characters and UTF-8. The decoder's state lives in the caller's
 * utf8decoder, which must start with continuation at 0; a lead byte sets it up and
 * continuationbyte finishes the character.
 */
#include "device/text/utf8.h"

int utf8length(uint32_t character) {
    return character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
}

int utf8encode(uint32_t character, char* out) {
    static const uint8_t leads[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    int length = utf8length(character);
    if (length == 1) {
        out[0] = static_cast<char>(character);
        return 1;
    }
    // Filled from the last byte backwards, which leaves the top bits for the lead byte.
    for (int k = length - 1; k > 0; k--) {
        out[k] = static_cast<char>(0x80 | (character & 0x3F));
        character >>= 6;
    }
    out[0] = static_cast<char>(leads[length] | character);
    return length;
}

void appendutf8(uint32_t character, std::string* out) {
    char encoded[4];
    out->append(encoded, size_t(utf8encode(character, encoded)));
}

static int continuationbyte(utf8decoder* decoder, uint8_t byte) {
    if ((byte & 0xC0) != 0x80) {
        // Back to the starting state, so that the caller can feed the same byte again.
        decoder->continuation = 0;
        return utf8interrupted;
    }
    decoder->character = (decoder->character << 6) | (byte & 0x3F);
    if (--decoder->continuation > 0) {
        return utf8incomplete;
    }
    // E0 81 81 would come to 0x41 and is refused here.
    return decoder->character >= 0x80 ? static_cast<int>(decoder->character) : utf8broken;
}

int utf8decodebyte(utf8decoder* decoder, uint8_t byte) {
    if (decoder->continuation > 0) {
        return continuationbyte(decoder, byte);
    }
    if (byte < 0x80) {
        return byte;
    }
    if (byte < 0xC2 || byte > 0xF4) {
        return utf8broken;
    }
    decoder->continuation = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    // Keeps the lead byte's own bits: five, four or three for 1, 2 or 3 bytes to come.
    decoder->character = byte & (0x3F >> decoder->continuation);
    return utf8incomplete;
}
