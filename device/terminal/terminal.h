/*
 * Shares one backend object with the files that include it.
 */
#pragma once

#include "device/contract/backend.h"

/* Without extern, a const would be file-local. */
extern const backend terminalbackend;
