#include "device/contract/language.h"

#include <fcntl.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "device/system/errortext.h"
#include "device/system/programfolder.h"
#include "device/text/cp437.h"
#include "device/text/utf8.h"

#ifndef BEZIER_LOCALE_FOLDER
#define BEZIER_LOCALE_FOLDER "../share/locale"
#endif

static const char catalogue[] = "bezierview";  // the text domain
static bool english = false;
// Each translation converted back to code page 437, kept for the callers' pointers; the
// formats apart, since a format's translation is also checked for its conversions.
static std::map<std::string, std::string> shown;
static std::map<std::string, std::string> shownformats;

// The program's catalogue is a few kilobytes; anything near this is not one of its own.
static const off_t largestcatalogue = 1 << 20;

// A .mo file's numbers: 32-bit, in the byte order its magic number shows.
struct mofile {
    const unsigned char* bytes;
    uint64_t size;
    bool swapped;
};

static const uint32_t momagic = 0x950412de;
static const uint64_t moheadersize = 28;  // magic, revision, count, two tables, the hash's

static uint32_t moword(const mofile& mo, uint64_t at) {
    uint32_t word;
    std::memcpy(&word, mo.bytes + at, sizeof word);
    return mo.swapped ? __builtin_bswap32(word) : word;
}

// A table of count (length, offset) pairs whose strings, each followed by its NUL, lie inside.
static bool stringtableinside(const mofile& mo, uint32_t table, uint32_t count) {
    if (table % 4 != 0 || uint64_t{table} + uint64_t{count} * 8 > mo.size) {
        return false;
    }
    for (uint32_t k = 0; k < count; k++) {
        uint64_t length = moword(mo, table + uint64_t{k} * 8);
        uint64_t offset = moword(mo, table + uint64_t{k} * 8 + 4);
        if (offset + length >= mo.size || mo.bytes[offset + length] != 0) {
            return false;
        }
    }
    return true;
}

static bool prime(uint32_t n) {
    if (n < 2) {
        return false;
    }
    for (uint32_t d = 2; uint64_t{d} * d <= n; d++) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

// gettext probes the hash table by steps of 1 to size - 2 until it meets the text or an empty
// slot: only a prime size with an empty slot ends every probe. Each slot names a string by
// its index plus one.
static bool hashtablesound(const mofile& mo, uint32_t count, uint32_t slots, uint32_t table) {
    if (slots == 0) {
        return true;  // none: gettext searches the sorted originals instead
    }
    if (!prime(slots) || slots < 3 || table % 4 != 0 ||
        uint64_t{table} + uint64_t{slots} * 4 > mo.size) {
        return false;
    }
    bool empty = false;
    for (uint32_t k = 0; k < slots; k++) {
        uint32_t entry = moword(mo, table + uint64_t{k} * 4);
        if (entry > count) {
            return false;
        }
        empty = empty || entry == 0;
    }
    return empty;
}

const char* catalogueflaw(const unsigned char* bytes, size_t size) {
    mofile mo = {bytes, size, false};
    if (size < moheadersize) {
        return "it is too short for a catalogue";
    }
    uint32_t magic = moword(mo, 0);
    mo.swapped = magic == __builtin_bswap32(momagic);
    if (magic != momagic && !mo.swapped) {
        return "it is no compiled catalogue";
    }
    if (moword(mo, 4) != 0) {
        return "its format revision is not the one this program reads";
    }
    uint32_t count = moword(mo, 8);
    if (!stringtableinside(mo, moword(mo, 12), count) ||
        !stringtableinside(mo, moword(mo, 16), count)) {
        return "its texts lie outside it";
    }
    if (!hashtablesound(mo, count, moword(mo, 20), moword(mo, 24))) {
        return "its hash table is damaged";
    }
    return nullptr;
}

// The catalogue is read here first, without waiting (a FIFO in its place would hold the
// program before its first frame), and handed to gettext only when it is a regular file of
// a catalogue's size whose tables gettext can follow without leaving it.
static bool catalogueusable(const std::string& file, std::string* reason) {
    int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        *reason = "the English catalogue " + file + " cannot be read: " + systemerrortext(errno);
        return false;
    }
    struct stat status;
    const char* flaw = nullptr;
    std::vector<unsigned char> bytes;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        flaw = "it is no regular file";
    } else if (status.st_size > largestcatalogue) {
        flaw = "it is too large for a catalogue";
    } else {
        bytes.resize(static_cast<size_t>(status.st_size));
        ssize_t got = read(descriptor, bytes.data(), bytes.size());
        flaw = got != status.st_size ? "it cannot be read whole"
                                     : catalogueflaw(bytes.data(), bytes.size());
    }
    close(descriptor);
    if (flaw != nullptr) {
        *reason = "the English catalogue " + file + " is not used: " + flaw;
        return false;
    }
    return true;
}

// The catalogues' folder: the build tree's beside the program, else the installed one.
static std::string catalogfolder(std::string* reason) {
    std::string program;
    if (!programfolder(&program, reason)) {
        return "";
    }
    const std::string places[] = {program + "locale", program + BEZIER_LOCALE_FOLDER};
    for (const std::string& place : places) {
        std::string file = place + "/en/LC_MESSAGES/" + catalogue + ".mo";
        if (access(file.c_str(), F_OK) == 0) {
            return catalogueusable(file, reason) ? place : "";
        }
    }
    *reason = "no English catalogue in " + places[0] + " nor in " + places[1];
    return "";
}

// gettext looks catalogues up by the language of its messages' locale; "C" would mean no
// translation at all, so the built-in C.UTF-8 stands in, with English as the language.
bool setlanguage(textlanguage language, std::string* reason) {
    english = false;
    shown.clear();
    shownformats.clear();
    if (language == languageportuguese) {
        return true;
    }
    std::string folder = catalogfolder(reason);
    if (folder.empty()) {
        return false;
    }
    setenv("LANGUAGE", "en", 1);
    if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) {
        *reason = "the locale C.UTF-8 is missing";
        return false;
    }
    bindtextdomain(catalogue, folder.c_str());
    bind_textdomain_codeset(catalogue, "UTF-8");
    english = true;
    return true;
}

// The catalogue is in UTF-8; the program's texts are code page 437, their pictures (the
// triangle and arrows of the hints) included. Line ends stay as they are.
static std::string utf8text(const char* text) {
    std::string out;
    for (const char* c = text; *c != 0; c++) {
        uint8_t byte = static_cast<uint8_t>(*c);
        if (byte == '\n' || byte == '\r' || (byte >= 32 && byte < 127)) {
            out.push_back(*c);
        } else {
            appendutf8(cp437unicode(byte), &out);
        }
    }
    return out;
}

static std::string cp437text(const std::string& text) {
    std::string out;
    utf8decoder decoder = {};
    for (char c : text) {
        int character = utf8decodebyte(&decoder, static_cast<uint8_t>(c));
        if (character == utf8incomplete) {
            continue;
        }
        if (character < 0) {
            out.push_back('?');
        } else if (character == '\n' || character == '\r') {
            out.push_back(static_cast<char>(character));
        } else {
            int code = cp437glyphcode(static_cast<uint32_t>(character));
            out.push_back(code > 0 ? static_cast<char>(code) : '?');
        }
    }
    return out;
}

// The catalogue's text for one of the program's, in code page 437; the text itself where
// the catalogue has none.
static std::string translated(const char* text) {
    std::string original = utf8text(text);
    const char* translation = dgettext(catalogue, original.c_str());
    return translation == original.c_str() || original == translation ? std::string(text)
                                                                      : cp437text(translation);
}

const char* localizedtext(const char* text) {
    if (!english || text == nullptr || *text == 0) {
        return text;
    }
    auto found = shown.find(text);
    if (found == shown.end()) {
        found = shown.emplace(text, translated(text)).first;
    }
    return found->second.c_str();
}

const char* localizedformat(const char* format) {
    if (!english || format == nullptr || *format == 0) {
        return format;
    }
    auto found = shownformats.find(format);
    if (found == shownformats.end()) {
        std::string translation = translated(format);
        if (!sameconversions(format, translation.c_str())) {
            translation = format;
        }
        found = shownformats.emplace(format, translation).first;
    }
    return found->second.c_str();
}

// One conversion's arguments, in a form that two conversions taking the same share: a
// star for each '*' (an int), then the length and the kind of the value. False for %n, a
// numbered argument, or one that is broken or unknown.
static bool conversionarguments(const char** at, std::string* out) {
    const char* c = *at;
    c += std::strspn(c, "-+ #0'I");
    if (*c == '*') {
        out->push_back('*');
        c++;
    } else {
        c += std::strspn(c, "0123456789");
    }
    if (*c == '$') {
        return false;
    }
    if (*c == '.') {
        c++;
        if (*c == '*') {
            out->push_back('*');
            c++;
        } else {
            c += std::strspn(c, "0123456789");
        }
    }
    size_t length = std::strspn(c, "hlLqjzZt");
    out->append(c, length);
    c += length;
    static const struct {
        const char* conversions;
        char kind;
    } kinds[] = {
        {.conversions = "di", .kind = 'i'},       {.conversions = "ouxX", .kind = 'u'},
        {.conversions = "eEfFgGaA", .kind = 'f'}, {.conversions = "cC", .kind = 'c'},
        {.conversions = "sS", .kind = 's'},       {.conversions = "p", .kind = 'p'},
    };
    if (*c == 0) {
        return false;
    }
    *at = c + 1;
    if (*c == 'm' && length == 0 && out->empty()) {
        return true;  // the error's text: no argument
    }
    for (const auto& kind : kinds) {
        if (std::strchr(kind.conversions, *c) != nullptr) {
            out->append({kind.kind, ';'});
            return true;
        }
    }
    return false;
}

static bool formatarguments(const char* format, std::string* out) {
    for (const char* c = std::strchr(format, '%'); c != nullptr; c = std::strchr(c, '%')) {
        c++;
        if (*c == '%') {
            c++;
            continue;
        }
        std::string one;
        if (!conversionarguments(&c, &one)) {
            return false;
        }
        out->append(one);
    }
    return true;
}

bool sameconversions(const char* original, const char* translation) {
    std::string wanted, given;
    return formatarguments(original, &wanted) && formatarguments(translation, &given) &&
           wanted == given;
}
