#include "device/trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "device/messages.h"

static FILE* tracefile = nullptr;
static const char* tracepath = "(trace)";
static bool tracefailed = false;

void devicetrace(FILE* file, const char* path) {
    tracefile = file;
    tracepath = path != nullptr ? path : "(trace)";
    tracefailed = false;
}

// A trace that can no longer be written (a full disk, /dev/full) is said once on standard
// error and then given up, so that the run still goes on to its closing report.
void reporttraceerror(int error) {
    if (tracefailed) {
        return;
    }
    tracefailed = true;
    devicemessage("cannot write the trace file '%s': %s; tracing stopped", tracepath,
                  std::strerror(error));
}

bool tracefailedsofar() {
    return tracefailed;
}

static void checktracewrite() {
    if (std::ferror(tracefile)) {
        reporttraceerror(errno);
        tracefile = nullptr;
    }
}

void traceline(const char* format, ...) {
    if (tracefile == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(tracefile, format, arguments);
    va_end(arguments);
    std::fputc('\n', tracefile);
    checktracewrite();
}

// Printable ASCII as itself, except the quote and the backslash, which would make the line
// ambiguous; every other byte as \xNN.
void tracetextline(int16_t x, int16_t y, const char* text) {
    if (tracefile == nullptr) {
        return;
    }
    std::fprintf(tracefile, "outtextxy %d %d \"", x, y);
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; c++) {
        if (*c >= 0x20 && *c <= 0x7E && *c != '"' && *c != '\\') {
            std::fputc(*c, tracefile);
        } else {
            std::fprintf(tracefile, "\\x%02x", *c);
        }
    }
    std::fputs("\"\n", tracefile);
    checktracewrite();
}
