#pragma once

#include <cstdint>
#include <string>

#include "device/contract/backend.h"
#include "device/contract/settings.h"

// The graphics calls the programs draw with, in the manner of the DOS graphics library they
// were written for. A 16-colour screen of 640 x 480 (VGA), 640 x 350 (EGA) or 640 x 200
// (EGA with 64 KB). While graphics is not open, every call that reaches the driver prints
// the library's "not initialized" message and ends the process with status 255.

struct bgidriver {
    const char* name;
};
extern const bgidriver egavgadriver;  // the EGA/VGA driver, linked in

int16_t registerbgidriver(const bgidriver* driver);
void initgraph(int16_t* graphdriver, int16_t* graphmode, const char* pathtodriver);
int16_t graphresult();
int16_t getmaxx();
int16_t getmaxy();
void setcolor(int16_t color);
int16_t getcolor();
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void putpixel(int16_t x, int16_t y, int16_t color);
int16_t getpixel(int16_t x, int16_t y);
void outtextxy(int16_t x, int16_t y, const char* text);
int16_t textheight(const char* text);
void cleardevice();
void closegraph();

// Not part of the library's calls: the screen's pixels (width x height colour numbers,
// rows top to bottom) while graphics is open, else null. For screenshots and tests.
const uint8_t* screenpixels();

// For the rest of the device layer: what the session gives graphics at start (the device
// name that chooses the backend, the adapter, the folder for frame PNGs), the backend showing
// the graphics, and the end of a frame.
void configuregraphics(const char* device, adapterkind adapter);
// Frames are numbered from 1 for the whole run; null: no frame files.
void setframesfolder(const char* folder);
const backend* currentbackend();  // null while graphics is not open
// A frame is complete: show it on the backend and, with a frames folder, write its PNG.
void completeframe();
// A frame could not be written since the frames folder was set (its file of that number is
// removed: an older one would pass for it).
bool frameslostsofar();

// Not part of the library's calls: where the frame just drawn has the markers of the control
// points (drawn or not), for the backend's pointer. Not traced: a pointer changes nothing
// that is drawn, only which keys come.
void setpointertargets(const pointermarkers& markers);

// The line on standard error when nowhere can show the graphics: why (every backend's
// reason), and what to do.
void explainnographics(const std::string& why);
