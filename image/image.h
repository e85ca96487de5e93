#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Screen image files: one byte per pixel, rows top to bottom, no header. A name without
// a dot is completed with ".IMG", except "-" (standard output), a name in /dev and one that
// names a pipe, which are used as they stand. saveimage and loadimage complete the name in place,
// which needs room for four more characters in the caller's buffer of `size` bytes; without that
// room nothing is opened and 0 comes back.
int16_t saveimage(char* name, size_t size);
int16_t loadimage(char* name, size_t size);

// The name a screen image file called `name` is opened under.
std::string completedimagename(const char* name);
