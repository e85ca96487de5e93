#pragma once

#include "device/contract/backend.h"

// The terminal backend of Windows: the console with its virtual-terminal output.
extern const backend consolebackend;
