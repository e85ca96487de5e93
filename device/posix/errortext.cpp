/*
 * Turns an errno value into the C library's message text.
 */
#include "device/system/errortext.h"

#include <cstring>

std::string systemerrortext(int error) {
    return std::strerror(error);
}
