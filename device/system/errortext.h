#pragma once

#include <string>

// What went wrong, in the system's words: on POSIX the C library's text of an errno value;
// on Windows, when the value is the one a failed Win32 call of the system's room last gave,
// that call's own error as the system words it (FormatMessage, in the user's language),
// else the C library's text.
std::string systemerrortext(int error);
