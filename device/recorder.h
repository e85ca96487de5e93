#pragma once

#include <cstdint>
#include <string>

#include "device/contract/backend.h"
#include "device/contract/settings.h"

// The recording of a run: with --record an animated GIF of every frame, with --svg every
// frame as an SVG picture of its drawing calls, and for bezierplot the picture it drew as
// SVG. The screen (graphics.cpp) hands it every drawing call and the end of every frame; the
// session starts and stops it. The writers themselves are in device/record/.

// The session's part. Opens the GIF under a temporary name (device/system/safefile.h) and
// writes its start; false, with *error naming the file, when it cannot.
bool startrecording(const devicesettings& settings, std::string* error);
// Finishes the GIF and puts it in place. Returns 0, or 1 when the GIF or an SVG frame could
// not be written (said on standard error): no partial file is left, and no older one of its
// name either, which would pass for this run's.
int stoprecording();

// The screen's part: graphics opened on a backend, the calls that draw (colours 0 to 15; a
// character of text is one font cell at (x, y)), a clearing, a complete frame (numbered as
// the frame PNGs are) and the closing of graphics.
void recordopen(int16_t width, int16_t height, const backend* shown);
void recordline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
void recordpixel(int16_t x, int16_t y, uint8_t color);
void recordcharacter(int16_t x, int16_t y, uint8_t code, uint8_t color);
void recordclear();
void recordframe(const uint8_t* pixels, long number);
void recordclose();

// The picture on the screen now, as an SVG file, for a run whose settings keep it
// (svgpicture). Returns 1, or 0 with a message in *error that names the file.
int16_t writescreensvg(const char* path, std::string* error);
