#include "device/arguments.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

argumentcursor startarguments(int argc, char** argv) {
    return {argc, argv, 0, std::string(), nullptr, false, false};
}

bool nextargument(argumentcursor* cursor) {
    cursor->index++;
    if (!cursor->optionsended && cursor->index < cursor->argc &&
        std::strcmp(cursor->argv[cursor->index], "--") == 0) {
        cursor->optionsended = true;
        cursor->index++;
    }
    if (cursor->index >= cursor->argc) {
        return false;
    }
    const char* argument = cursor->argv[cursor->index];
    cursor->isoption = !cursor->optionsended && std::strncmp(argument, "--", 2) == 0;
    const char* equals = cursor->isoption ? std::strchr(argument, '=') : nullptr;
    if (equals != nullptr) {
        cursor->name.assign(argument, equals);
        cursor->attached = equals + 1;
    } else {
        cursor->name = argument;
        cursor->attached = nullptr;
    }
    return true;
}

const char* optionvalue(argumentcursor* cursor) {
    if (cursor->attached != nullptr) {
        const char* value = cursor->attached;
        cursor->attached = nullptr;
        return value;
    }
    if (cursor->index + 1 >= cursor->argc) {
        return nullptr;
    }
    cursor->index++;
    return cursor->argv[cursor->index];
}

// strtol and strtod step over leading blanks; a number here has none on either side.
static bool startsanumber(const char* text) {
    return *text != '\0' && !std::isspace(static_cast<unsigned char>(*text));
}

bool wholenumber(const char* text, long low, long high, long* value) {
    if (!startsanumber(text)) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || number < low || number > high) {
        return false;
    }
    *value = number;
    return true;
}

bool realnumber(const char* text, double low, double high, double* value) {
    if (!startsanumber(text)) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    double number = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(number) || number < low || number > high) {
        return false;
    }
    *value = number;
    return true;
}
