#pragma once

#include <string>
#include <vector>

// The files a run is to write, checked against one another before anything is drawn, so that
// no output is lost to another at the end: for both programs.

// An output (or an input that no output may write over) as its option named it. A frames
// folder stands for every frame file that can be written into it (frame-0001 and on, with
// its extension).
struct namedfile {
    const char* option;
    std::string path;
    const char* frameextension = nullptr;  // ".png": a frames folder
    const char* called = nullptr;          // what a message calls it: "the trace file"
};

// The name of frame number n in a frames folder: "frame-0001.png".
std::string framefilename(long number, const char* extension);

// The first fault of a run's outputs, as the message says it: an output name that cannot be
// made (no such folder, a name too long), an output that would write over an input, two
// outputs that name one file, or an output that names a frame file of a frames folder.
// Empty when there is none.
std::string outputfault(const std::vector<namedfile>& outputs,
                        const std::vector<namedfile>& inputs = {});
