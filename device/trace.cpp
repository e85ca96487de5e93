#include "device/trace.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/messages.h"
#include "device/system/errortext.h"
#include "device/system/signals.h"

// A frame traces about a thousand lines: they are formatted here and gathered in memory, and
// the file gets them in large writes. What is gathered is whole lines only, so that whoever
// writes it out (the next write, the device's stop, the program's exit, or the handler of a
// fatal signal with nothing but write(2)) leaves the trace whole up to its last line.

static FILE* tracefile = nullptr;
static const char* tracepath = "(trace)";
static bool tracefailed = false;
static bool linebyline = false;  // a terminal shows each line as it comes, as stdio would

static char heldlines[1 << 16];
static volatile sig_atomic_t heldlength = 0;
// The file's descriptor for a fatal signal's handler, -1 when there is nothing to write to.
static volatile sig_atomic_t signaldescriptor = -1;
// Set while the held lines are being handed to the file: a signal then leaves them to it.
static volatile sig_atomic_t handingover = 0;

// A trace that can no longer be written (a full disk, /dev/full) is said once on standard
// error and then given up, so that the run still goes on to its closing report.
void reporttraceerror(int error) {
    if (tracefailed) {
        return;
    }
    tracefailed = true;
    devicemessage("cannot write the trace file '%s': %s; tracing stopped", tracepath,
                  systemerrortext(error).c_str());
}

bool tracefailedsofar() {
    return tracefailed;
}

static void stoptracing(int error) {
    signaldescriptor = -1;
    tracefile = nullptr;
    heldlength = 0;
    reporttraceerror(error);
}

// The held lines to the file, through its stream, which is left with nothing of its own
// unwritten: a signal's handler then has only the held lines to write.
void flushtrace() {
    if (tracefile == nullptr || heldlength == 0) {
        return;
    }
    handingover = 1;
    const size_t length = size_t(heldlength);
    bool written = std::fwrite(heldlines, 1, length, tracefile) == length;
    written = std::fflush(tracefile) == 0 && written;
    const int error = errno;
    heldlength = 0;
    handingover = 0;
    if (!written || std::ferror(tracefile)) {
        stoptracing(error);
    }
}

// Safe in a signal handler: the lines held, written with write(2) alone.
static void flushtraceinsignal() {
    const int descriptor = signaldescriptor;
    if (handingover || descriptor < 0) {
        return;
    }
    const size_t length = size_t(heldlength);
    size_t done = 0;
    while (done < length) {
        const ssize_t wrote = write(descriptor, heldlines + done, length - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            break;
        }
        done += size_t(wrote);
    }
    heldlength = 0;
}

static void flushtraceatexit() {
    flushtrace();
}

void devicetrace(FILE* file, const char* path) {
    flushtrace();
    tracepath = path != nullptr ? path : "(trace)";
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        setsignalflush(flushtraceinsignal);
        std::atexit(flushtraceatexit);
    }
    signaldescriptor = -1;
    tracefile = file;
    tracefailed = false;
    heldlength = 0;
    linebyline = file != nullptr && isatty(fileno(file));
    if (file != nullptr) {
        signaldescriptor = fileno(file);
    }
}

// One whole line, its newline included, joins the held lines.
static void holdline(const char* line, size_t length) {
    if (size_t(heldlength) + length > sizeof heldlines) {
        flushtrace();
        if (tracefile == nullptr) {
            return;
        }
    }
    if (length > sizeof heldlines) {
        // Longer than all that can be held: straight through the stream.
        handingover = 1;
        const bool written =
            std::fwrite(line, 1, length, tracefile) == length && std::fflush(tracefile) == 0;
        const int error = errno;
        handingover = 0;
        if (!written) {
            stoptracing(error);
        }
        return;
    }
    std::memcpy(heldlines + heldlength, line, length);
    // The line's bytes are in place before a signal's handler can count them.
    std::atomic_signal_fence(std::memory_order_release);
    heldlength = heldlength + sig_atomic_t(length);
    if (linebyline) {
        flushtrace();
    }
}

static char* decimal(char* out, long value) {
    char digits[24];
    int count = 0;
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *out++ = '-';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// The trace's own formats (text and %d or %ld) are formatted here; anything else, or a line
// that would not fit, gives false and is left to vsnprintf.
static bool formatquickly(char* out, size_t room, const char* format, va_list arguments,
                          size_t* length) {
    char* const start = out;
    char* const end = out + room;
    for (const char* f = format; *f != 0; f++) {
        if (end - out < 24) {
            return false;
        }
        if (*f != '%') {
            *out++ = *f;
        } else if (f[1] == 'd') {
            out = decimal(out, va_arg(arguments, int));
            f++;
        } else if (f[1] == 'l' && f[2] == 'd') {
            out = decimal(out, va_arg(arguments, long));
            f += 2;
        } else {
            return false;
        }
    }
    *out++ = '\n';
    *length = size_t(out - start);
    return true;
}

void traceline(const char* format, ...) {
    if (tracefile == nullptr) {
        return;
    }
    char line[256];
    size_t length = 0;
    va_list arguments;
    va_start(arguments, format);
    va_list quick;
    va_copy(quick, arguments);
    const bool formatted = formatquickly(line, sizeof line, format, quick, &length);
    va_end(quick);
    if (formatted) {
        holdline(line, length);
    } else {
        va_list sizing;
        va_copy(sizing, arguments);
        const int needed = std::vsnprintf(nullptr, 0, format, sizing);
        va_end(sizing);
        if (needed >= 0) {
            std::vector<char> text(size_t(needed) + 2);
            std::vsnprintf(text.data(), text.size(), format, arguments);
            text[size_t(needed)] = '\n';
            holdline(text.data(), size_t(needed) + 1);
        }
    }
    va_end(arguments);
}

// Printable ASCII as itself, except the quote and the backslash, which would make the line
// ambiguous; every other byte as \xNN.
void tracetextline(int16_t x, int16_t y, const char* text) {
    if (tracefile == nullptr) {
        return;
    }
    static const char hexdigits[] = "0123456789abcdef";
    char head[48];
    char* out = std::strcpy(head, "outtextxy ") + 10;
    out = decimal(out, x);
    *out++ = ' ';
    out = decimal(out, y);
    std::string line(head, out);
    line += " \"";
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; c++) {
        if (*c >= 0x20 && *c <= 0x7E && *c != '"' && *c != '\\') {
            line += char(*c);
        } else {
            line += "\\x";
            line += hexdigits[*c >> 4];
            line += hexdigits[*c & 15];
        }
    }
    line += "\"\n";
    holdline(line.data(), line.size());
}
