#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/arguments.h"
#include "device/device.h"

// bezierplot: the patch drawn once with any renderer of the drawing module on the headless
// device and saved, or a screen image file converted to PNG and back.

enum plotrenderer { renderermesh, rendererdots, renderershade, renderercells };
enum plotconversion { conversionnone, conversionimgtopng, conversionpngtoimg };

struct plotoptions {
    plotrenderer renderer = renderermesh;
    int16_t color = 1;
    int16_t frontcolor = 14;
    int16_t backcolor = 1;
    int16_t passes = 0;
    std::vector<uint8_t> keycodes;  // as getch would deliver them
    int16_t ulines = 0;             // 0: the viewer's value
    int16_t vlines = 0;
    double curvestep = 0;  // 0: the viewer's value
    adapterkind adapter = adaptervga;
    const char* tracepath = nullptr;
    const char* imgpath = nullptr;
    const char* pngpath = nullptr;
    const char* svgpath = nullptr;
    const char* netpath = nullptr;  // the net file to start from
    const char* objpath = nullptr;  // the patch as a mesh
    const char* stlpath = nullptr;
    plotconversion conversion = conversionnone;
    const char* input = nullptr;
    const char* output = nullptr;
};

// Exit statuses: 0 done, 1 bad input or a file that cannot be read or written, 2 bad option;
// a quit signal ends the program by that signal.
const int plotdone = 0;
const int plotfailed = 1;
const int plotbadoption = 2;

// Returns -1 when the program is to go on; otherwise the status to exit with at once: 0 after
// --help or --version, 2 after a bad option (the message printed on standard error).
int parseplotoptions(int argc, char** argv, plotoptions* options);
// The rules of bezierplot's table of options, in its order: what --help, the parser and the
// bash completion are made of.
const optionrules& plotoptionrules();

// Opens the headless device, sets up the viewer's start state and draws or converts.
int runplot(const plotoptions& options);

// The whole bezierplot program, as its main runs it: the options read, then runplot; the
// status to exit with.
int bezierplotprogram(int argc, char** argv);

// File output without half-written files: the data go to a temporary file in the same folder,
// which takes the final name only when it was written whole.
// 0, or 2 with a message when an output would write over an input, or two outputs name one
// file.
int checkfilenames(const plotoptions& options);
int savepngfile(const char* path);
int savesvgfile(const char* path);
int saveimgfile(const char* path);
int converttopng(const char* input, const char* output);
int converttoimg(const char* input, const char* output);
