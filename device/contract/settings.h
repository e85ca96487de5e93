#pragma once

// The device options of a run, as the command line gave them (options.cpp) or a program set
// them itself (bezierplot); the session (device.cpp) applies them and hands each part of the
// device layer the values it needs.

enum adapterkind { adaptervga, adapterega, adapterega64 };
enum consolemode { consoleutf8, consolecp437 };
// The language of the program's own texts: Portuguese, as written, or English from the
// translation catalogue.
enum textlanguage { languageportuguese, languageenglish };
// A window picture between whole scales: drawn sharp (every screen pixel the same size, its
// edges blended over one window pixel) or every window pixel the nearest screen pixel's.
enum pixelscaling { scalingsharp, scalingnearest };
// Their names, as --scaling and the web page's link take them.
inline constexpr const char* pixelscalingwords[] = {"sharp", "nearest"};

struct devicesettings {
    const char* device = "auto";  // a backend's name, or auto
    adapterkind adapter = adaptervga;
    consolemode console = consoleutf8;
    const char* keys = nullptr;  // key script, or null
    bool keysthenuser = false;   // once the script is used up, the user's keys follow
    textlanguage language = languageportuguese;
    const char* tracepath = nullptr;   // trace file, or null
    const char* framesdir = nullptr;   // folder for frame PNGs, or null
    const char* recordpath = nullptr;  // animated GIF of the run, or null
    int recorddelay = 0;               // ms each GIF frame is shown; 0: as long as it was
    const char* svgdir = nullptr;      // folder for frame SVGs, or null
    // The net file the viewer starts from, or null: read by the program before the device
    // starts, and here so that no output of the run may write over it.
    const char* netpath = nullptr;
    bool svgpicture = false;             // the drawing calls kept for writescreensvg
    const char* program = "bezierview";  // name for messages, set by parsedeviceoptions
    // The terminal's picture, from the environment: BEZIERVIEW_CELLS names the character
    // cells (set at all, the terminal shows cells, never images); BEZIERVIEW_IMAGE=reduced
    // shows an image too large for the terminal reduced to fit, instead of as cells.
    const char* terminalcells = nullptr;
    bool reducedimage = false;
    // SIGINT, SIGTERM and SIGHUP end the program at once (by that signal, the files being
    // written removed) instead of ending its key input as Esc does.
    bool quitends = false;
    pixelscaling scaling = scalingsharp;
};
