#include <cstdio>
#include <new>

#include "app/meshfiles.h"
#include "app/plot.h"
#include "app/startnet.h"

#include "app/viewer.h"
#include "device/graphics.h"
#include "device/keys/pckeys.h"
#include "device/system/safefile.h"
#include "device/textout.h"
#include "draw/draw.h"
#include "surface/surface.h"
#include "view/view.h"

// bezierplot starts as the viewer does, without the help screen, and draws one picture.

static void overrideparameters(const plotoptions& options) {
    if (options.ulines != 0) {
        ulines() = options.ulines;
    }
    if (options.vlines != 0) {
        vlines() = options.vlines;
    }
    if (options.curvestep != 0) {
        curvestep() = extended(options.curvestep);
    }
}

// The codes are read as the viewer's loop reads them: a 0 and the code after it are one key.
// Esc ends the viewer's loop, so nothing after it counts.
static void applykeys(const std::vector<uint8_t>& codes) {
    int16_t showaxes = 1;
    int16_t shownumbers = 1;
    size_t at = 0;
    auto nextcode = [&]() { return at < codes.size() ? codes[at++] : -1; };
    for (int key = readpckey(nextcode); key >= 0; key = readpckey(nextcode)) {
        uint8_t code = static_cast<uint8_t>(key & 0xFF);
        if (code == keyesc) {
            return;
        }
        applykey(code, &showaxes, &shownumbers);
    }
}

static void drawsurface(const plotoptions& options) {
    setcolor(options.color);
    switch (options.renderer) {
        case renderermesh:
            meshsurface(surfx, surfy, surfz, 0, 1, 0, 1);
            break;
        case rendererdots:
            dotsurface(surfx, surfy, surfz, 0, 1, 0, 1);
            break;
        case renderershade:
            shadesurface(surfx, surfy, surfz, 0, 1, 0, 1, options.frontcolor, options.backcolor,
                         options.passes);
            break;
        case renderercells:
            cellsurface(surfx, surfy, surfz, 0, 1, 0, 1);
            break;
    }
}

static int drawandsave(const plotoptions& options) {
    applykeys(options.keycodes);
    drawsurface(options);
    if (options.imgpath != nullptr && saveimgfile(options.imgpath) != plotdone) {
        return plotfailed;
    }
    if (options.pngpath != nullptr && savepngfile(options.pngpath) != plotdone) {
        return plotfailed;
    }
    if (options.svgpath != nullptr && savesvgfile(options.svgpath) != plotdone) {
        return plotfailed;
    }
    if (options.objpath != nullptr && saveobjfile(options.objpath) != plotdone) {
        return plotfailed;
    }
    if (options.stlpath != nullptr && savestlfile(options.stlpath) != plotdone) {
        return plotfailed;
    }
    return plotdone;
}

static int plotongraphics(const plotoptions& options) {
    switch (options.conversion) {
        case conversionimgtopng:
            return converttopng(options.input, options.output);
        case conversionpngtoimg:
            return converttoimg(options.input, options.output);
        case conversionnone:
            break;
    }
    return drawandsave(options);
}

int runplot(const plotoptions& options) {
    if (checkfilenames(options) != plotdone) {
        return plotbadoption;
    }
    if (options.netpath != nullptr && !readstartnet("bezierplot", options.netpath)) {
        return plotbadoption;
    }
    devicesettings settings;
    settings.device = "headless";
    settings.adapter = options.adapter;
    settings.tracepath = options.tracepath;
    settings.svgpicture = options.svgpath != nullptr;
    settings.program = "bezierplot";
    settings.quitends = true;  // no closing report to give: a quit signal ends the run
    // Only the trace file can be refused here; that is a path that cannot be written.
    if (startdevice(settings) != -1) {
        return plotfailed;
    }
    setdrawingparameters();
    overrideparameters(options);
    if (opengraphics() == 0) {
        fprintf(stderr, "bezierplot: cannot open the headless graphics device\n");
        stopdevice();
        return plotfailed;
    }
    setstartstate();
    // Memory that cannot be had (a huge picture under a memory limit) is a clear message and
    // status 1, like any other input the program cannot take.
    int status = plotfailed;
    try {
        status = plotongraphics(options);
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "bezierplot: out of memory\n");
    }
    closegraph();
    int stopped = stopdevice();
    return status != plotdone ? status : stopped != 0 ? plotfailed : plotdone;
}

// A run that went well fails all the same when what it wrote to standard output was lost.
int bezierplotprogram(int argc, char** argv) {
    keepstandardstreams();  // first of all: on Windows, the streams in binary mode
    if (!extendedprecisionready("bezierplot")) {
        return 2;
    }
    plotoptions options;
    int status = parseplotoptions(argc, argv, &options);
    if (status == -1) {
        status = runplot(options);
    }
    int closed = closeconsole("bezierplot");
    return status == plotdone && closed != 0 ? plotfailed : status;
}
