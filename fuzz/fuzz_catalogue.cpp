#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/contract/language.h"

// The catalogue check on any bytes, and gettext on every catalogue it passes: what it lets
// through must be read by gettext without a crash or a search without end, for the texts the
// catalogue holds and for others. gettext keeps every catalogue it has read, each under its
// own folder, so only the first few thousand passed of a run are handed to it; the check
// sees every input.

// glibc's parser of a catalogue's plural rule leaks the parts of a rule it cannot parse; the
// leak is glibc's, once for each catalogue read, and says nothing of the program's own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__gettextparse\n";
}

namespace {

const int mostloaded = 4000;
int loaded = 0;
std::string folder;

void setup() {
    char pattern[] = "/tmp/fuzz_catalogue_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    folder = pattern;
    setenv("LANGUAGE", "en", 1);
    std::setlocale(LC_MESSAGES, "C.UTF-8");
}

std::string writecatalogue(const std::string& place, const uint8_t* data, size_t size) {
    for (const char* part : {"", "/en", "/en/LC_MESSAGES"}) {
        if (mkdir((place + part).c_str(), 0755) != 0) {
            std::abort();
        }
    }
    std::string path = place + "/en/LC_MESSAGES/fuzzcatalogue.mo";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    return path;
}

// gettext has read the catalogue once and for all: its file and folders can go.
void removecatalogue(const std::string& place) {
    std::string path = place + "/en/LC_MESSAGES";
    unlink((path + "/fuzzcatalogue.mo").c_str());
    for (const char* part : {"/en/LC_MESSAGES", "/en", ""}) {
        rmdir((place + part).c_str());
    }
}

// Every original of the catalogue (its bytes are known to hold them, NUL ended), and a
// few texts it may lack.
void lookup(const std::string& domain, const uint8_t* data, size_t size) {
    for (const char* text : {"", "Tela salva em %s", "\n\n  ESC: encerra o programa", "x"}) {
        dgettext(domain.c_str(), text);
    }
    uint32_t words[7];
    std::memcpy(words, data, sizeof words);
    bool swapped = words[0] != 0x950412de;
    auto word = [&](uint32_t at) {
        uint32_t value;
        std::memcpy(&value, data + at, sizeof value);
        return swapped ? __builtin_bswap32(value) : value;
    };
    uint32_t count = word(8), table = word(12);
    for (uint32_t k = 0; k < count && k < 64; k++) {
        uint32_t offset = word(table + k * 8 + 4);
        if (offset < size) {
            dgettext(domain.c_str(), reinterpret_cast<const char*>(data + offset));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) {
        setup();
    }
    if (catalogueflaw(data, size) != nullptr || loaded >= mostloaded) {
        return 0;
    }
    std::string place = folder + "/" + std::to_string(loaded++);
    writecatalogue(place, data, size);
    std::string domain = "fuzzcatalogue";
    bindtextdomain(domain.c_str(), place.c_str());
    bind_textdomain_codeset(domain.c_str(), "UTF-8");
    lookup(domain, data, size);
    removecatalogue(place);
    return 0;
}
