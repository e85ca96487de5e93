/*
 * Saves the screen's colour numbers as a numbered PNG and words the outcome twice: in plain
 * English on standard error, and as a UTF-8 notice that the caller gets back. A save first claims
 * a free name by making an empty file, then has the PNG written under it. Success and failure
 * alike end in titletext, so the returned string does not tell them apart by itself.
 */
#include "device/screenshot/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/contract/language.h"
#include "device/png/png.h"
#include "device/system/errortext.h"
#include "device/system/screenshots.h"
#include "device/text/cp437.h"
#include "device/text/utf8.h"

static std::string validutf8(const std::string& text) {
    const uint32_t replacement = 0xFFFD;
    std::string shown;
    utf8decoder decoder = {0, 0};
    for (size_t at = 0; at < text.size(); at++) {
        int character = utf8decodebyte(&decoder, static_cast<uint8_t>(text[at]));
        // This byte cut short an unfinished sequence: that sequence becomes one U+FFFD, and the
        // byte is decoded again, since it may be a character or start one.
        if (character == utf8interrupted) {
            appendutf8(replacement, &shown);
            character = utf8decodebyte(&decoder, static_cast<uint8_t>(text[at]));
        }
        if (character == utf8broken) {
            appendutf8(replacement, &shown);
        } else if (character >= 0) {
            appendutf8(uint32_t(character), &shown);
        }
    }
    // The text ended inside a sequence, which the loop alone would drop silently.
    if (decoder.continuation > 0) {
        appendutf8(replacement, &shown);
    }
    return shown;
}

std::string titletext(const char* message, const std::string& first, const std::string& second) {
    std::string text = localizedformat(message);
    std::string shown;
    // The message is converted from CP437 before the names go in; they are UTF-8 already and would
    // be garbled by it.
    for (char c : text) {
        appendutf8(cp437unicode(static_cast<uint8_t>(c)), &shown);
    }
    std::string one = validutf8(first), other = validutf8(second);
    // Room enough, as each %s gives way to its name; a message with one %s ignores the second.
    std::vector<char> line(shown.size() + one.size() + other.size() + 1);
    std::snprintf(line.data(), line.size(), shown.c_str(), one.c_str(), other.c_str());
    return line.data();
}

static std::string failed(const char* program, const std::string& name, const std::string& reason) {
    if (name.empty()) {
        std::fprintf(stderr, "%s: cannot save the screen: %s\n", program, reason.c_str());
        return titletext("Nao foi possivel salvar a tela: %s", reason);
    }
    std::fprintf(stderr, "%s: cannot save the screen as %s: %s\n", program, name.c_str(),
                 reason.c_str());
    return titletext("Nao foi possivel salvar a tela em %s: %s", name, reason);
}

static std::string numberedname(const std::string& folder, const char* program, int number) {
    char file[64];
    // At most 40 bytes of the program's name are used, so with four digits the name takes 49 bytes
    // and its end.
    std::snprintf(file, sizeof file, "%.40s-%04d.png", program, number);
    return folder.empty() ? file : folder + folderseparator + file;
}

std::string savescreenshot(const char* program, const uint8_t* pixels, int16_t width,
                           int16_t height) {
    std::string folder = picturesfolder();
    std::string name;
    for (int number = 1; number <= 9999 && name.empty(); ++number) {
        std::string candidate = numberedname(folder, program, number);
        int error = makenewfile(candidate);
        if (error == 0) {
            // A name now set ends the loop; a taken one (EEXIST) moves on to the next number, and
            // another error would likely meet every number, so it stops the search.
            name = candidate;
        } else if (error != EEXIST) {
            return failed(program, candidate, systemerrortext(error));
        }
    }
    if (name.empty()) {
        return failed(program, "", "every numbered name is taken");
    }
    std::string error;
    if (!writescreenpng(name.c_str(), pixels, width, height, &error)) {
        // The empty file that claimed the name must go, or it would stay as a broken picture and
        // use up the number.
        std::remove(name.c_str());
        return failed(program, name, error);
    }
    std::fprintf(stderr, "%s: screen saved as %s\n", program, name.c_str());
    return titletext("Tela salva em %s", name);
}
