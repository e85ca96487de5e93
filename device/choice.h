#pragma once

#include <cstdint>
#include <string>

#include "device/contract/backend.h"

// Which backend serves, in one place: the one --device names, or for auto the first row of
// the table that is automatic, does not refuse and opens. Each row states its own reason
// for refusing.

// Opens the backend for a screen of width x height; null when none opens, with *why the
// reasons of every row tried ("no window (...); no terminal (...)").
const backend* openbackendfor(const char* device, int16_t width, int16_t height, std::string* why);

// Whether every row the device name lets serve refuses here (no display named, no terminal),
// so that no opening could succeed; *why then holds their reasons as openbackendfor gives
// them. False where some row might open, or a backend is chosen otherwise.
bool everyrowrefuses(const char* device, std::string* why);

// The backend whose display is the console too (its consolekey hook), for the help screen;
// null: the console's keys come from standard input.
const backend* consolekeybackend(const char* device);

// The backend that would show the console's screens itself (drawsconsole), for a program
// whose standard input is no terminal; null when the device names none.
const backend* consoledrawingbackend(const char* device);

// For tests: the backend every opening uses, whatever the device name says (null: the name).
void overridebackend(const backend* chosen);
bool backendoverridden();
