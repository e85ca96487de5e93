#include "device/keys/terminaldecoder.h"

#include <cstring>
#include <string>

#include "device/keys/keycodes.h"
#include "device/keys/pckeyboard.h"
#include "device/keys/pckeys.h"
#include "device/text/cp437.h"
#include "device/text/utf8.h"

// The modifiers of a key, as the xterm-style parameter counts them (value - 1): 1 Shift,
// 2 Alt, 4 Ctrl, 8 Meta, which the PC keyboard takes for Alt.
const int modshift = 1;
const int modalt = 2;
const int modctrl = 4;
const int modmeta = 8;

// A key as the PC's enhanced keyboard gives it with these modifiers (pckeyboard.h).
static int pccode(int named, int modifiers) {
    uint8_t held = ((modifiers & modshift) ? pcshift : 0) | ((modifiers & modctrl) ? pcctrl : 0) |
                   ((modifiers & (modalt | modmeta)) ? pcalt : 0);
    return pckeypress(static_cast<pcname>(named), held, pckeyboardenhanced);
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

static void pushmouse(keydecoder* decoder, const mousereport& report) {
    if (decoder->count < keydecoderqueue) {
        decoder->reports[(decoder->first + decoder->count) % keydecoderqueue] = report;
        pushkey(decoder, keymouse);
    }
}

static void endsequence(keydecoder* decoder) {
    decoder->length = 0;
    decoder->escprefix = false;
    decoder->overlong = false;
    decoder->olderreport = 0;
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
        return pccode(pcf1 + f - 1, modifiers);
    }
    if (family == keyfamilyrxvt) {
        return pccode(pcf1 + f - 11, modifiers | modshift);
    }
    if (f <= 12) {
        return pccode(pcf1 + f - 1, modifiers);
    }
    if (family == keyfamilylinux) {
        return pccode(pcf1 + f - 13, modifiers | modshift);
    }
    return pccode(pcf1 + f - 11, modifiers | modshift);
}

static int tildekey(keyfamily family, int number, int modifiers) {
    switch (number) {
        case 1:
        case 7:
            return pccode(pchome, modifiers);
        case 2:
            return pccode(pcins, modifiers);
        case 3:
            return pccode(pcdel, modifiers);
        case 4:
        case 8:
            return pccode(pcend, modifiers);
        case 5:
            return pccode(pcpgup, modifiers);
        case 6:
            return pccode(pcpgdn, modifiers);
    }
    int f = functionofnumber(number);
    return f == 0 ? nokey : functionkey(family, f, modifiers);
}

// The letter that ends ESC [ ... or ESC O ...; nokey for a letter that names no key here.
static int letterkey(uint8_t letter, bool ss3, int modifiers) {
    switch (letter) {
        case 'A':
            return pccode(pcup, modifiers);
        case 'B':
            return pccode(pcdown, modifiers);
        case 'C':
            return pccode(pcright, modifiers);
        case 'D':
            return pccode(pcleft, modifiers);
        case 'H':
            return pccode(pchome, modifiers);
        case 'F':
            return pccode(pcend, modifiers);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return pccode(pcf1 + letter - 'P', modifiers);
        case 'a':  // rxvt: ESC [ a is Shift-Up, ESC O a Ctrl-Up
        case 'b':
        case 'c':
        case 'd': {
            static const int arrows[] = {pcup, pcdown, pcright, pcleft};
            return pccode(arrows[letter - 'a'], modifiers | (ss3 ? modctrl : modshift));
        }
        case 'Z':  // back tab
            return ss3 ? nokey : pccode(pctab, modshift);
    }
    return nokey;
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

// A modifier parameter is 1 plus the modifiers' bits; kitty's eight bits (Shift, Alt, Ctrl,
// Super, Hyper, Meta, Caps Lock, Num Lock) make 256 the largest any terminal sends. An empty
// parameter (0 here) is 1. Only the first four bits have a say on the PC keyboard.
const int largestmodifierparameter = 256;

static bool modifierparameter(int parameter) {
    return parameter >= 0 && parameter <= largestmodifierparameter;
}

static int modifiersof(int parameter) {
    return parameter >= 1 ? (parameter - 1) & 15 : 0;
}

// The kitty keyboard protocol numbers the keypad's keys in Unicode's private use area.
static const int kittykeypadzero = 57399;  // KP_0 .. KP_9, then the keys below
static const char kittykeypadcharacters[] = "0123456789./*-+\r=,";
static const int kittykeypadleft = 57417;  // KP_LEFT .. KP_DELETE, in the order of these
static const int kittyf1 = 57364;          // F1 .. F12, where a terminal sends them so
static const int kittykeypadgrid[] = {pcleft, pcright, pcup,  pcdown, pcpgup,
                                      pcpgdn, pchome,  pcend, pcins,  pcdel};

// A character with Ctrl, as the PC gives it: the control code of a letter or of [ \ ] ^ _.
// With the protocol on, Ctrl-C reaches the program as a key instead of SIGINT, and ends it
// as the signal would.
static int controlcharacter(int code) {
    return code == 'c' || code == 'C' ? keyinterrupt : pccontrolcode(code);
}

// An ordinary key: its character (in code page 437), or its control code with Ctrl; Alt with
// an ordinary key has no code of its own.
static int characterkey(int code, int modifiers) {
    if (modifiers & (modalt | modmeta)) {
        return nokey;
    }
    if (modifiers & modctrl) {
        return controlcharacter(code);
    }
    if (code >= 32 && code < 127) {
        return code;
    }
    int cp437 = code >= 0x80 ? cp437code(uint32_t(code)) : -1;
    return cp437 >= 0 ? cp437 : nokey;
}

// CSI code ; modifiers u, the form the kitty keyboard protocol sends for Esc, for keys with
// Ctrl or Alt and for the keypad; the other keys keep their legacy forms.
static int kittykey(int code, int modifiers) {
    switch (code) {
        case 27:
            return pccode(pcesc, modifiers);
        case 13:
            return pccode(pcenter, modifiers);
        case 9:
            return pccode(pctab, modifiers);
        case 127:
            return pccode(pcbackspace, modifiers);
    }
    int keypad = code - kittykeypadzero;
    if (keypad >= 0 && keypad < int(sizeof kittykeypadcharacters) - 1) {
        return kittykey(kittykeypadcharacters[keypad], modifiers);
    }
    int f = code - kittyf1;
    if (f >= 0 && f < 12) {
        return pccode(pcf1 + f, modifiers);
    }
    int grid = code - kittykeypadleft;
    if (grid >= 0 && grid < int(sizeof kittykeypadgrid / sizeof kittykeypadgrid[0])) {
        return pccode(kittykeypadgrid[grid], modifiers);
    }
    return characterkey(code, modifiers);
}

// Whether a CSI sequence's parameters can be a key's: a modifier parameter in the range
// terminals send, and with a letter the key number 1 (or none) before it, as in ESC [ 1 ; 5 R.
// Anything else is another sequence: ESC [ 12 ; 40 R is a cursor report, row 12 column 40.
static bool keyparameters(const sequenceparameters& params, uint8_t final) {
    bool numbered = final == '~' || final == '^' || final == '$' || final == '@' || final == 'u';
    if (params.count >= 2) {
        return modifierparameter(params.values[1]) && (numbered || params.values[0] <= 1);
    }
    return numbered || params.count == 0 || modifierparameter(params.values[0]);
}

static int finishedkey(const keydecoder* decoder, uint8_t final) {
    sequenceparameters params = parameters(decoder);
    if (decoder->overlong || params.private_ || params.intermediate) {
        return nokey;
    }
    bool ss3 = decoder->sequence[1] == 'O';
    if (!keyparameters(params, final)) {
        return nokey;
    }
    int prefix = decoder->escprefix ? modalt : 0;
    if (!ss3 && final == 'u') {
        int modifiers = prefix | (params.count >= 2 ? modifiersof(params.values[1]) : 0);
        return params.count == 0 ? nokey : kittykey(params.values[0], modifiers);
    }
    if (!ss3 && (final == '~' || final == '^' || final == '$' || final == '@')) {
        if (params.count == 0) {
            return nokey;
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

// ESC [ < button ; column ; row M (pressed or moved) or m (released), nothing between.
static bool sgrmousereport(const keydecoder* decoder, uint8_t final, mousereport* report) {
    if ((final != 'M' && final != 'm') || decoder->length < 3 || decoder->sequence[2] != '<') {
        return false;
    }
    sequenceparameters params = parameters(decoder);
    if (decoder->overlong || params.intermediate || params.count != 3) {
        return false;
    }
    *report = {params.values[0], params.values[1], params.values[2], final == 'm'};
    return true;
}

// ESC [ 0 n, or ESC [ 3 n from a terminal that reports a fault: either answers a status
// request, and no key ends in n.
static bool statusreport(const keydecoder* decoder, uint8_t final) {
    if (final != 'n' || decoder->overlong || decoder->sequence[1] != '[') {
        return false;
    }
    sequenceparameters params = parameters(decoder);
    return !params.private_ && !params.intermediate && params.count == 1 &&
           (params.values[0] == 0 || params.values[0] == 3);
}

// A reply or a mouse report is never a key with Alt: an Esc just before it was the Esc key.
static void finishsequence(keydecoder* decoder, uint8_t final) {
    mousereport mouse;
    if (sgrmousereport(decoder, final, &mouse)) {
        if (decoder->escprefix) {
            pushkey(decoder, keyesc);
        }
        pushmouse(decoder, mouse);
        endsequence(decoder);
        return;
    }
    bool report = statusreport(decoder, final);
    if (report) {
        decoder->statusreports++;
    }
    if (decoder->escprefix && (report || parameters(decoder).private_)) {
        pushkey(decoder, keyesc);
    }
    int key = finishedkey(decoder, final);
    if (key >= 0 || key == keyinterrupt) {
        pushkey(decoder, key);
    }
    endsequence(decoder);
}

// ESC [ [ A .. ESC [ [ E: F1 to F5 of the Linux console.
static void finishlinuxfunction(keydecoder* decoder, uint8_t final) {
    if (final >= 'A' && final <= 'E') {
        pushkey(decoder, pccode(pcf1 + final - 'A', decoder->escprefix ? modalt : 0));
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
            pushkey(decoder, keyesc);  // the first of three Escs was a key of its own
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

// The older mouse report: three bytes after ESC [ M, whatever their values, each 32 more
// than the button, the column and the row; a release says no button (3).
static void decodeolderreportbyte(keydecoder* decoder, uint8_t byte) {
    appendbyte(decoder, byte);
    if (--decoder->olderreport > 0) {
        return;
    }
    const uint8_t* values = decoder->sequence + 3;
    int button = values[0] - 32;
    bool released = (button & (32 | 64)) == 0 && (button & 3) == 3;
    pushmouse(decoder, {button, values[1] - 32, values[2] - 32, released});
    endsequence(decoder);
}

static void decodesequencebyte(keydecoder* decoder, uint8_t byte) {
    bool ss3 = decoder->sequence[1] == 'O';
    bool linuxform = !ss3 && decoder->length >= 3 && decoder->sequence[2] == '[';
    if (decoder->olderreport > 0) {
        decodeolderreportbyte(decoder, byte);
    } else if (!ss3 && decoder->length == 2 && byte == 'M') {
        appendbyte(decoder, byte);
        decoder->olderreport = 3;
    } else if (byte == 27) {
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
    int character = utf8decodebyte(&decoder->text, byte);
    if (character == utf8interrupted || (character >= 0 && character < 0x80)) {
        return false;
    }
    int code = character >= 0 ? cp437code(uint32_t(character)) : -1;
    if (code >= 0) {
        pushkey(decoder, code);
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
            pushkey(decoder, keyesc);
        }
        decoder->instring = false;
        decoder->stringesc = false;
        return;
    }
    if (decoder->length == 1) {
        if (decoder->escprefix) {
            pushkey(decoder, keyesc);
        }
        pushkey(decoder, keyesc);
    }
    endsequence(decoder);
    decoder->text.continuation = 0;
}

bool keydecoderwaiting(const keydecoder* decoder) {
    return decoder->length > 0 || decoder->instring || decoder->text.continuation > 0;
}

int nextdecodedkey(keydecoder* decoder) {
    if (decoder->count == 0) {
        return keynone;
    }
    int key = decoder->keys[decoder->first];
    if (key == keymouse) {
        decoder->lastreport = decoder->reports[decoder->first];
    }
    decoder->first = (decoder->first + 1) % keydecoderqueue;
    decoder->count--;
    return key;
}

mousereport lastmousereport(const keydecoder* decoder) {
    return decoder->lastreport;
}
