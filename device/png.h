#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 16-colour PNG files: 4-bit indexed in the VGA palette, with a 4:3 display aspect (pHYs)
// when the pixels are not square. Both return 1 on success, 0 with a message in *error.
int16_t writescreenpng(const char* path, const uint8_t* pixels, int16_t width, int16_t height,
                       std::string* error);
int16_t readscreenpng(const char* path, std::vector<uint8_t>* pixels, int16_t* width,
                      int16_t* height, std::string* error);
