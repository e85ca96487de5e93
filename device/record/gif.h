#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// An animated GIF written as it goes, one GIF at a time: the screen's 16 colours as its
// colour table, the shape of its pixels in the aspect byte, looping for ever. Each frame is
// only the rectangle that changed since the frame before, drawn over it, so a long session
// costs no more memory than one screen.

struct gifscreen {
    int16_t width, height;            // in pixels
    int16_t pixelwidth, pixelheight;  // one pixel's width to its height on the display
    const uint8_t (*palette)[3];      // the 16 colours, red, green and blue
};

// Starts a GIF on a file open for writing. False, with *error, when it cannot be written.
bool startgif(FILE* file, const gifscreen& screen, std::string* error);
// One frame of width x height colour numbers 0 to 15, rows top to bottom, shown for delay
// hundredths of a second.
bool addgifframe(const uint8_t* pixels, int delay, std::string* error);
// Ends the GIF (its trailer); false when that write failed. Nothing of it is kept, and the
// file stays open.
bool endgif(std::string* error);

// What every GIF of a session holds, whoever encodes it (giflib here, an encoder of the web
// page's there): gifrules.cpp, built everywhere.

// The aspect byte of a pixel shape: (byte + 15) / 64 is the pixel's width over its height;
// 0 (no ratio given) for square pixels.
uint8_t gifaspectbyte(int16_t pixelwidth, int16_t pixelheight);

// A frame's time in hundredths of a second, for a frame that the screen showed for this many
// milliseconds: rounded, at least gifshortestdelay (browsers show a frame of 0 or 1 for a
// tenth), at most longest. A person's pause is held to gifmeasuredlimit: a frame left on
// show for minutes is not worth watching.
const int gifshortestdelay = 2;
const int gifmeasuredlimit = 200;
int gifdelay(long milliseconds, int longest);
