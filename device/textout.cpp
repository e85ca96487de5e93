/*
 * Formats the program's console text and sends it to the console window and to standard output.
 * consoleprintf passes the window the code-page-437 text, then translates it for standard output
 * and, when asked, keeps a copy for the terminal until consoleshowbeforekey. Write failures do not
 * stop the run: the first one is remembered and closeconsole reports it at the end, so that call
 * must come last.
 */
#include "device/textout.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/contract/language.h"
#include "device/system/errortext.h"
#include "device/system/terminalio.h"
#include "device/text/cp437.h"
#include "device/text/utf8.h"
#include "device/windowconsole.h"

static int consoleerror = 0;  // why the first write to standard output failed
static consolemode shownmode = consoleutf8;
static bool showonterminal = false;
static std::string unshownonterminal;  // the text since the last key wait

void setconsolemode(consolemode mode) {
    shownmode = mode;
}

void setconsoleshownonterminal(bool on) {
    showonterminal = on;
    unshownonterminal.clear();
}

void consoleshowbeforekey() {
    // The kept text is dropped even when it is not shown, so the next wait starts empty.
    if (showonterminal && !unshownonterminal.empty()) {
        writeinputterminal(unshownonterminal.data(), unshownonterminal.size());
    }
    unshownonterminal.clear();
}

static void notefailure() {
    // Later failures do not replace the first. EIO stands in when errno is 0, since 0 here means
    // that nothing failed.
    if (consoleerror == 0) {
        consoleerror = errno != 0 ? errno : EIO;
    }
}

void consoletranslate(const char* text, size_t length, consolemode mode, std::string* out) {
    for (size_t k = 0; k < length; k++) {
        uint8_t byte = static_cast<uint8_t>(text[k]);
        if (byte < 128 || mode == consolecp437) {
            out->push_back(static_cast<char>(byte));
        } else {
            appendutf8(cp437unicode(byte), out);
        }
    }
}

// The format is one of the program's texts, shown in the language of the run.
int consoleprintf(const char* format, ...) {
    format = localizedformat(format);
    char small[512];
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The first vsnprintf uses up its argument list, so a second pass needs its own copy.
    va_copy(again, arguments);
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return length;
    }
    std::vector<char> large;
    const char* text = small;
    // length leaves out the closing zero: 511 characters still fit in small, 512 do not.
    if (static_cast<size_t>(length) >= sizeof small) {
        large.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text = large.data();
    }
    va_end(again);
    consolewindowwrite(text, static_cast<size_t>(length));
    std::string shown;
    consoletranslate(text, static_cast<size_t>(length), shownmode, &shown);
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size()) {
        notefailure();
    }
    if (showonterminal) {
        unshownonterminal += shown;
    }
    return length;
}

void consoleflush() {
    if (std::fflush(stdout) != 0) {
        notefailure();
    }
}

int closeconsole(const char* program) {
    // Cleared so that an old, unrelated errno is not taken for the reason.
    errno = 0;
    consoleflush();
    // The stream's error mark stays set, so this also finds a failed write that did not go through
    // consoleprintf.
    if (std::ferror(stdout)) {
        notefailure();
    }
    errno = 0;
    if (std::fclose(stdout) != 0) {
        notefailure();
    }
    if (consoleerror == 0) {
        return 0;
    }
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                 systemerrortext(consoleerror).c_str());
    return 1;
}
