#pragma once

#include <windows.h>

#include <string>

// A Win32 error in the system's own words (FormatMessage, in the user's language), without
// the full stop and line end that Windows puts after them.
std::string win32errortext(DWORD error);
// The errno value a failed Win32 call stands for, kept with the call's own error, so that
// systemerrortext words it as the system does: the value to put in errno.
int failedcall(DWORD error, int errnovalue);
