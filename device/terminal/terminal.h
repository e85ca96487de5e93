#pragma once

#include "device/backend.h"

extern const backend terminalbackend;
