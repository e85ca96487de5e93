#pragma once

#include "device/contract/backend.h"

// The window backend as the programs see it: the row of the backends' table that loads the
// window module (SDL and everything under it) only when the window is tried, so that a run
// without a window maps none of it. A missing module or SDL means no window here.
extern const backend windowloaderbackend;
