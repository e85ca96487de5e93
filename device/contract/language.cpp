#include "device/contract/language.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <map>

#include "device/system/programfolder.h"
#include "device/text/cp437.h"
#include "device/text/utf8.h"

#ifndef BEZIER_LOCALE_FOLDER
#define BEZIER_LOCALE_FOLDER "../share/locale"
#endif

static const char catalogue[] = "bezierview";  // the text domain
static bool english = false;
// Each translation converted back to code page 437, kept for the callers' pointers.
static std::map<std::string, std::string> shown;

// The catalogues' folder: the build tree's beside the program, else the installed one.
static std::string catalogfolder(std::string* reason) {
    std::string program;
    if (!programfolder(&program, reason)) {
        return "";
    }
    const std::string places[] = {program + "locale", program + BEZIER_LOCALE_FOLDER};
    for (const std::string& place : places) {
        std::string file = place + "/en/LC_MESSAGES/" + catalogue + ".mo";
        if (access(file.c_str(), R_OK) == 0) {
            return place;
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

const char* localizedtext(const char* text) {
    if (!english || text == nullptr || *text == 0) {
        return text;
    }
    auto found = shown.find(text);
    if (found == shown.end()) {
        std::string original = utf8text(text);
        const char* translation = dgettext(catalogue, original.c_str());
        std::string result = translation == original.c_str() || original == translation
                                 ? std::string(text)
                                 : cp437text(translation);
        found = shown.emplace(text, result).first;
    }
    return found->second.c_str();
}
