/*
 * Formats the device layer's messages into one line behind the program's name, which is kept as a
 * pointer, so the caller's string must outlive its use.
 */
#include "device/messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

static const char* programname = "bezierview";

void setmessageprogram(const char* program) {
    programname = program != nullptr ? program : "bezierview";
}

const char* messageprogram() {
    return programname;
}

// The whole line in one write, so that it never comes apart from another's output.
void devicemessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // Measuring uses up the first argument list; the second pass needs its own copy.
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string line = std::string(programname) + ": ";
    size_t start = line.size();
    line.resize(start + static_cast<size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(&line[start], line.size() - start, format, again);
    va_end(again);
    // The extra byte held vsnprintf's terminating zero and now becomes the newline.
    line.back() = '\n';
    std::fputs(line.c_str(), stderr);
}
