#pragma once

#include "device/contract/backend.h"

// The registry: every backend of this build, in the order auto tries them and --help lists
// them (backends.cpp).
extern const backend* const backends[];
extern const int backendcount;
// The backend of that name, or null.
const backend* backendnamed(const char* name);
