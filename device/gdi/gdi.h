#pragma once

#include "device/contract/backend.h"

// The desktop window of Windows, drawn with GDI: the --device word "window", as the SDL
// window is elsewhere.
extern const backend gdibackend;
