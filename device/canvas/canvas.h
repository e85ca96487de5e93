#pragma once

#include "device/contract/backend.h"

// The screen and the keys of a web page, for the programs compiled to WebAssembly.
extern const backend canvasbackend;
