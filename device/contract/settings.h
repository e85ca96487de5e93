#pragma once

// The device options of a run, as the command line gave them (options.cpp) or a program set
// them itself (bezierplot); the session (device.cpp) applies them and hands each part of the
// device layer the values it needs.

enum adapterkind { adaptervga, adapterega, adapterega64 };
enum consolemode { consoleutf8, consolecp437 };
// The language of the program's own texts: Portuguese, as written, or English from the
// translation catalogue.
enum textlanguage { languageportuguese, languageenglish };

struct devicesettings {
    const char* device = "auto";  // a backend's name, or auto
    adapterkind adapter = adaptervga;
    consolemode console = consoleutf8;
    const char* keys = nullptr;  // key script, or null
    bool keysthenuser = false;   // once the script is used up, the user's keys follow
    textlanguage language = languageportuguese;
    const char* tracepath = nullptr;     // trace file, or null
    const char* framesdir = nullptr;     // folder for frame PNGs, or null
    const char* recordpath = nullptr;    // animated GIF of the run, or null
    int recorddelay = 0;                 // ms each GIF frame is shown; 0: as long as it was
    const char* svgdir = nullptr;        // folder for frame SVGs, or null
    bool svgpicture = false;             // the drawing calls kept for writescreensvg
    const char* program = "bezierview";  // name for messages, set by parsedeviceoptions
    // SIGINT, SIGTERM and SIGHUP end the program at once (by that signal, the files being
    // written removed) instead of ending its key input as Esc does.
    bool quitends = false;
};
