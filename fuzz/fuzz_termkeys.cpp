#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device/contract/backend.h"
#include "device/keys/terminaldecoder.h"
#include "device/keys/termkeys.h"

// The terminal key decoder on any bytes, in each terminal family, with UTF-8 or code-page-437
// characters. Byte 0 chooses: the family (mod 3), UTF-8 unless bit 2 is set. Besides surviving
// them, it must give only codes the PC keyboard gives (or Ctrl-C's request to end, or mouse
// reports whose numbers are in range), be unmoved by a timeout while no sequence is under way,
// and come back to plain keys after any bytes: once the lone-Esc timeout has passed, a letter
// is that letter and a lone Esc is Esc.

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "terminal keys: %s\n", what);
    std::abort();
}

// A mouse report's numbers: SGR parameters (at most five digits kept) or the older form's
// bytes less 32.
void checkreport(const mousereport& report) {
    for (int value : {report.button, report.column, report.row}) {
        if (value < -32 || value > 99999) {
            fail("a mouse report's number out of range");
        }
    }
}

void drain(keydecoder* decoder, std::vector<int>* keys) {
    for (int key = nextdecodedkey(decoder); key != keynone; key = nextdecodedkey(decoder)) {
        bool plain = key >= 0 && key <= 255;
        bool extended = key > keyextended && key <= keyextended + 255;
        if (!plain && !extended && key != keyinterrupt && key != keymouse) {
            fail("a key outside the codes of the PC keyboard");
        }
        if (key == keymouse) {
            checkreport(lastmousereport(decoder));
        }
        keys->push_back(key);
    }
}

std::vector<int> decode(keyfamily family, bool utf8, const uint8_t* data, size_t size,
                        bool idletimeouts) {
    keydecoder decoder;
    startkeydecoder(&decoder, family, utf8);
    std::vector<int> keys;
    for (size_t k = 0; k < size; k++) {
        decodekeybyte(&decoder, data[k]);
        drain(&decoder, &keys);
        if (idletimeouts && !keydecoderwaiting(&decoder)) {
            decodekeytimeout(&decoder);
            drain(&decoder, &keys);
        }
    }
    return keys;
}

// After the bytes and a timeout, the next letter and a lone Esc come through as themselves.
void checkrecovers(keyfamily family, bool utf8, const uint8_t* data, size_t size) {
    keydecoder decoder;
    startkeydecoder(&decoder, family, utf8);
    std::vector<int> keys;
    for (size_t k = 0; k < size; k++) {
        decodekeybyte(&decoder, data[k]);
        drain(&decoder, &keys);
    }
    decodekeytimeout(&decoder);
    drain(&decoder, &keys);
    if (keydecoderwaiting(&decoder)) {
        fail("still waiting for more of a sequence after the timeout");
    }
    keys.clear();
    decodekeybyte(&decoder, 'a');
    drain(&decoder, &keys);
    decodekeybyte(&decoder, 27);
    decodekeytimeout(&decoder);
    drain(&decoder, &keys);
    if (keys != std::vector<int>{'a', 27}) {
        fail("after the timeout a letter and a lone Esc are not themselves");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    keyfamily family = static_cast<keyfamily>(data[0] % 3);
    bool utf8 = (data[0] & 4) == 0;
    data++;
    size--;
    if (decode(family, utf8, data, size, false) != decode(family, utf8, data, size, true)) {
        fail("a timeout while no sequence was under way changed the keys");
    }
    checkrecovers(family, utf8, data, size);
    return 0;
}
