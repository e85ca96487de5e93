#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 16-colour PNG files: 4-bit indexed in the VGA palette (device/contract/palette.h), with a 4:3
// display aspect (pHYs) for the EGA screens of 640 x 350 and 640 x 200, whose pixels are not
// square. A file is written under a temporary name and renamed, so a failed write leaves
// none (device/system/safefile.h). Reading takes any PNG of palette indices into a palette of at
// most 16 colours, and gives back the indices; with a fit size, a PNG of any other size is
// refused from its header, before a pixel is decoded. Both return 1 on success, 0 with a
// message in *error that names the file once.
int16_t writescreenpng(const char* path, const uint8_t* pixels, int16_t width, int16_t height,
                       std::string* error);
int16_t readscreenpng(const char* path, std::vector<uint8_t>* pixels, int16_t* width,
                      int16_t* height, std::string* error, int16_t fitwidth = 0,
                      int16_t fitheight = 0);
