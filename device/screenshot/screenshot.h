#pragma once

#include <cstdint>
#include <string>

// Print Screen in either window: the picture on show saved as the first free
// PROGRAM-NNNN.png in the user's pictures folder (device/system/screenshots.h), the name
// taken before the file is written so that no file is ever overwritten, and the file written
// safely (device/png/png.h). What happened is said on standard error, and the window shows the
// notice this gives in its title bar for screenshotnoticems.

inline constexpr uint32_t screenshotnoticems = 5000;

// Saves width x height colour numbers; gives the title's notice, in UTF-8.
std::string savescreenshot(const char* program, const uint8_t* pixels, int16_t width,
                           int16_t height);

// A message of the program's as the title bar says it: in the run's language, in UTF-8,
// with the names put in as valid UTF-8 (a byte that is none shown as U+FFFD), since a title
// that is not UTF-8 is not shown at all.
std::string titletext(const char* message, const std::string& first,
                      const std::string& second = "");
