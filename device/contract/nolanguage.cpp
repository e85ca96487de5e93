// The program's texts for a build without gettext (Windows, whose toolchain here has no
// libintl): Portuguese only, as the program was written; English is refused with the reason.

#include "device/contract/language.h"

bool setlanguage(textlanguage language, std::string* reason) {
    if (language == languageportuguese) {
        return true;
    }
    *reason = "this build has no translation catalogues";
    return false;
}

const char* localizedtext(const char* text) {
    return text;
}

const char* localizedformat(const char* format) {
    return format;
}
