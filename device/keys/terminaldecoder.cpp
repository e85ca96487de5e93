#include <cstring>

#include "device/backend.h"
#include "device/keys/termkeys.h"
#include "device/text/cp437.h"

// The keys the PC keyboard gives two codes for, and those codes: plain, with Shift, with
// Ctrl, with Alt. Shift leaves the grey cursor keys unchanged, as on the PC.
namespace {
enum namedkey {
    keyf1 = 0,  // keyf1 + n - 1 is Fn, up to F12
    keyhome = 12,
    keyup,
    keypgup,
    keyleft,
    keyright,
    keyend,
    keydown,
    keypgdn,
    keyins,
    keydel,
    keynamedcount
};

struct pccodes {
    uint8_t plain, shift, ctrl, alt;
};
}  // namespace

static const pccodes pckeys[keynamedcount] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151}, {72, 72, 141, 152}, {73, 73, 132, 153},   {75, 75, 115, 155},
    {77, 77, 116, 157}, {79, 79, 117, 159}, {80, 80, 145, 160},   {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163},
};

// The modifiers of a key, as the xterm-style parameter counts them (value - 1): 1 Shift,
// 2 Alt, 4 Ctrl, 8 Meta. Alt wins over Ctrl and Ctrl over Shift, as the PC keyboard has it.
const int modshift = 1;
const int modalt = 2;
const int modctrl = 4;
const int modmeta = 8;

static int pckey(int named, int modifiers) {
    const pccodes& codes = pckeys[named];
    if (modifiers & (modalt | modmeta)) {
        return keyextended + codes.alt;
    }
    if (modifiers & modctrl) {
        return keyextended + codes.ctrl;
    }
    if (modifiers & modshift) {
        return keyextended + codes.shift;
    }
    return keyextended + codes.plain;
}

keyfamily keyfamilyofterm(const char* term) {
    if (term == nullptr) {
        return keyfamilyxterm;
    }
    if (std::strcmp(term, "linux") == 0) {
        return keyfamilylinux;
    }
    if (std::strncmp(term, "rxvt", 4) == 0 || std::strncmp(term, "putty", 5) == 0) {
        return keyfamilyrxvt;
    }
    return keyfamilyxterm;
}

static void pushkey(keydecoder* decoder, int key) {
    if (decoder->count < keydecoderqueue) {
        decoder->keys[(decoder->first + decoder->count) % keydecoderqueue] = key;
        decoder->count++;
    }
}

static void endsequence(keydecoder* decoder) {
    decoder->length = 0;
    decoder->escprefix = false;
    decoder->overlong = false;
}

static void beginsequence(keydecoder* decoder) {
    endsequence(decoder);
    decoder->sequence[0] = 27;
    decoder->length = 1;
}

static void appendbyte(keydecoder* decoder, uint8_t byte) {
    if (decoder->length < keydecoderlimit) {
        decoder->sequence[decoder->length++] = byte;
    } else {
        decoder->overlong = true;
    }
}

void startkeydecoder(keydecoder* decoder, keyfamily family, bool utf8) {
    std::memset(decoder, 0, sizeof *decoder);
    decoder->family = family;
    decoder->utf8 = utf8;
}

// The numbers of ESC [ n ~: the keys of the VT220 keyboard, F6 to F20 numbered with gaps.
static int functionofnumber(int number) {
    static const int numbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                  23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    for (int f = 0; f < 20; f++) {
        if (numbers[f] == number) {
            return f + 1;
        }
    }
    return 0;
}

// Fn of the VT220 numbering as a key of the PC keyboard, with the Shift that the family
// folds into the numbers above F10.
static int functionkey(keyfamily family, int f, int modifiers) {
    if (f <= 10) {
        return pckey(keyf1 + f - 1, modifiers);
    }
    if (family == keyfamilyrxvt) {
        return pckey(keyf1 + f - 11, modifiers | modshift);
    }
    if (f <= 12) {
        return pckey(keyf1 + f - 1, modifiers);
    }
    if (family == keyfamilylinux) {
        return pckey(keyf1 + f - 13, modifiers | modshift);
    }
    return pckey(keyf1 + f - 11, modifiers | modshift);
}

static int tildekey(keyfamily family, int number, int modifiers) {
    switch (number) {
        case 1:
        case 7:
            return pckey(keyhome, modifiers);
        case 2:
            return pckey(keyins, modifiers);
        case 3:
            return pckey(keydel, modifiers);
        case 4:
        case 8:
            return pckey(keyend, modifiers);
        case 5:
            return pckey(keypgup, modifiers);
        case 6:
            return pckey(keypgdn, modifiers);
    }
    int f = functionofnumber(number);
    return f == 0 ? -1 : functionkey(family, f, modifiers);
}

// The letter that ends ESC [ ... or ESC O ...; -1 for a letter that names no key here.
static int letterkey(uint8_t letter, bool ss3, int modifiers) {
    switch (letter) {
        case 'A':
            return pckey(keyup, modifiers);
        case 'B':
            return pckey(keydown, modifiers);
        case 'C':
            return pckey(keyright, modifiers);
        case 'D':
            return pckey(keyleft, modifiers);
        case 'H':
            return pckey(keyhome, modifiers);
        case 'F':
            return pckey(keyend, modifiers);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return pckey(keyf1 + letter - 'P', modifiers);
        case 'a':  // rxvt: ESC [ a is Shift-Up, ESC O a Ctrl-Up
        case 'b':
        case 'c':
        case 'd': {
            static const int arrows[] = {keyup, keydown, keyright, keyleft};
            return pckey(arrows[letter - 'a'], modifiers | (ss3 ? modctrl : modshift));
        }
        case 'Z':  // back tab
            return ss3 ? -1 : keyextended + 15;
    }
    return -1;
}

struct sequenceparameters {
    int values[4];
    int count;
    bool private_;      // ? > < = after the introducer: a terminal's reply, not a key
    bool intermediate;  // bytes 0x20..0x2F: no key uses them
};

static sequenceparameters parameters(const keydecoder* decoder) {
    sequenceparameters result = {{0, 0, 0, 0}, 0, false, false};
    int start = 2;
    if (decoder->length > start && decoder->sequence[start] >= '<' &&
        decoder->sequence[start] <= '?') {
        result.private_ = true;
        start++;
    }
    bool inparameter = false;
    bool insubparameter = false;
    for (int i = start; i < decoder->length; i++) {
        uint8_t byte = decoder->sequence[i];
        if (byte >= '0' && byte <= '9') {
            if (!inparameter) {
                if (result.count == 4) {
                    break;
                }
                result.values[result.count++] = 0;
                inparameter = true;
            }
            int& value = result.values[result.count - 1];
            if (!insubparameter && value < 10000) {
                value = value * 10 + (byte - '0');
            }
        } else if (byte == ';') {
            if (!inparameter && result.count < 4) {
                result.values[result.count++] = 0;  // an empty parameter
            }
            inparameter = false;
            insubparameter = false;
        } else if (byte == ':') {
            insubparameter = true;
        } else if (byte < 0x30) {
            result.intermediate = true;
        }
    }
    return result;
}

static int modifiersof(int parameter) {
    return parameter >= 1 ? (parameter - 1) & 15 : 0;
}

static int finishedkey(const keydecoder* decoder, uint8_t final) {
    sequenceparameters params = parameters(decoder);
    if (decoder->overlong || params.private_ || params.intermediate) {
        return -1;
    }
    int prefix = decoder->escprefix ? modalt : 0;
    bool ss3 = decoder->sequence[1] == 'O';
    if (!ss3 && (final == '~' || final == '^' || final == '$' || final == '@')) {
        if (params.count == 0) {
            return -1;
        }
        int modifiers = prefix | (params.count >= 2 ? modifiersof(params.values[1]) : 0);
        if (final == '^' || final == '@') {
            modifiers |= modctrl;
        }
        if (final == '$' || final == '@') {
            modifiers |= modshift;
        }
        return tildekey(decoder->family, params.values[0], modifiers);
    }
    int modifier = 0;
    if (params.count >= 2) {
        modifier = modifiersof(params.values[1]);
    } else if (params.count == 1 && params.values[0] > 1) {
        modifier = modifiersof(params.values[0]);  // the older ESC O 5 P form
    }
    return letterkey(final, ss3, prefix | modifier);
}

static void finishsequence(keydecoder* decoder, uint8_t final) {
    int key = finishedkey(decoder, final);
    if (key >= 0) {
        pushkey(decoder, key);
    }
    endsequence(decoder);
}

// ESC [ [ A .. ESC [ [ E: F1 to F5 of the Linux console.
static void finishlinuxfunction(keydecoder* decoder, uint8_t final) {
    if (final >= 'A' && final <= 'E') {
        pushkey(decoder, pckey(keyf1 + final - 'A', decoder->escprefix ? modalt : 0));
    }
    endsequence(decoder);
}

static void decodestringbyte(keydecoder* decoder, uint8_t byte) {
    if (decoder->stringesc) {
        decoder->instring = false;
        decoder->stringesc = false;
        if (byte != '\\') {
            beginsequence(decoder);
            decodekeybyte(decoder, byte);
        }
        return;
    }
    if (byte == 27) {
        decoder->stringesc = true;
    } else if (byte == 7) {
        decoder->instring = false;
    }
}

static void decodeafterescape(keydecoder* decoder, uint8_t byte) {
    if (byte == '[' || byte == 'O') {
        appendbyte(decoder, byte);
    } else if (byte == 27) {
        if (decoder->escprefix) {
            pushkey(decoder, 27);  // the first of three Escs was a key of its own
        }
        decoder->escprefix = true;
    } else if (byte == '_' || byte == 'P' || byte == ']') {
        endsequence(decoder);
        decoder->instring = true;
        decoder->stringesc = false;
    } else {
        endsequence(decoder);  // Alt with an ordinary key has no code of its own
    }
}

static void decodesequencebyte(keydecoder* decoder, uint8_t byte) {
    bool ss3 = decoder->sequence[1] == 'O';
    bool linuxform = !ss3 && decoder->length >= 3 && decoder->sequence[2] == '[';
    if (byte == 27) {
        beginsequence(decoder);  // a sequence broken off by the start of the next one
    } else if (byte < 0x20 || byte == 0x7f) {
        endsequence(decoder);
        pushkey(decoder, byte);
    } else if (linuxform) {
        finishlinuxfunction(decoder, byte);
    } else if (!ss3 && decoder->length == 2 && byte == '[') {
        appendbyte(decoder, byte);
    } else if (ss3 ? ((byte >= '0' && byte <= '9') || byte == ';')
                   : (byte >= 0x30 && byte <= 0x3f)) {
        appendbyte(decoder, byte);
    } else if (byte >= 0x40 && byte <= 0x7e) {
        finishsequence(decoder, byte);
    } else if (!ss3 && byte == '$' && decoder->length > 2 && !parameters(decoder).private_) {
        finishsequence(decoder, byte);  // rxvt's Shift form, ESC [ 5 $
    } else if (!ss3 && byte >= 0x20 && byte <= 0x2f) {
        appendbyte(decoder, byte);
    } else {
        endsequence(decoder);
    }
}

// A byte of a UTF-8 character: true when taken. A broken character delivers nothing.
static bool decodeutf8byte(keydecoder* decoder, uint8_t byte) {
    if (decoder->continuation > 0) {
        if ((byte & 0xC0) != 0x80) {
            decoder->continuation = 0;
            return false;
        }
        decoder->character = (decoder->character << 6) | (byte & 0x3F);
        if (--decoder->continuation == 0) {
            int code = decoder->character >= 0x80 ? cp437code(decoder->character) : -1;
            if (code >= 0) {
                pushkey(decoder, code);
            }
        }
        return true;
    }
    if (byte < 0x80) {
        return false;
    }
    if (byte >= 0xC2 && byte <= 0xF4) {
        decoder->continuation = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        decoder->character = byte & (0x3F >> decoder->continuation);
    }
    return true;
}

static void decodeplainbyte(keydecoder* decoder, uint8_t byte) {
    if (decoder->utf8 && decodeutf8byte(decoder, byte)) {
        return;
    }
    if (byte == 27) {
        beginsequence(decoder);
    } else {
        pushkey(decoder, byte);
    }
}

void decodekeybyte(keydecoder* decoder, uint8_t byte) {
    if (decoder->instring) {
        decodestringbyte(decoder, byte);
    } else if (decoder->length == 0) {
        decodeplainbyte(decoder, byte);
    } else if (decoder->length == 1) {
        decodeafterescape(decoder, byte);
    } else {
        decodesequencebyte(decoder, byte);
    }
}

void decodekeytimeout(keydecoder* decoder) {
    if (decoder->instring) {
        // A terminal's reply string comes whole, in one burst. One still open at the timeout
        // began with a key (Alt with _, P or ] sends the same bytes) and must not swallow the
        // keys that follow it.
        if (decoder->stringesc) {
            pushkey(decoder, 27);
        }
        decoder->instring = false;
        decoder->stringesc = false;
        return;
    }
    if (decoder->length == 1) {
        if (decoder->escprefix) {
            pushkey(decoder, 27);
        }
        pushkey(decoder, 27);
    }
    endsequence(decoder);
    decoder->continuation = 0;
}

bool keydecoderwaiting(const keydecoder* decoder) {
    return decoder->length > 0 || decoder->instring || decoder->continuation > 0;
}

int nextdecodedkey(keydecoder* decoder) {
    if (decoder->count == 0) {
        return -1;
    }
    int key = decoder->keys[decoder->first];
    decoder->first = (decoder->first + 1) % keydecoderqueue;
    decoder->count--;
    return key;
}
