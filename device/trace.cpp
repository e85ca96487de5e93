#include <cstdarg>
#include <cstdio>

#include "device/device.h"
#include "device/internal.h"

static FILE* tracefile = nullptr;

void devicetrace(FILE* file) {
    tracefile = file;
}

bool tracing() {
    return tracefile != nullptr;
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
}
