#include "app/viewer.h"

#include <cstdio>

#include "app/frame.h"
#include "app/startnet.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/keys/pckeys.h"
#include "device/options.h"
#include "device/recorder.h"
#include "device/system/safefile.h"
#include "device/textout.h"
#include "draw/draw.h"
#include "surface/extended.h"
#include "surface/surface.h"
#include "view/view.h"

static const char f2hint[] = "\x10 Pressione F2 para ver os numeros dos pontos";

// Auto-detection: the mode is an output of the opening, never read here.
int16_t opengraphics() {
    int16_t graphdriver = 0;
    int16_t graphmode = 0;
    registerbgidriver(&egavgadriver);
    initgraph(&graphdriver, &graphmode, "");
    return graphresult() == 0 ? 1 : 0;
}

void setdrawingparameters() {
    ulines() = 35;
    vlines() = 35;
    curvestep() = extended(0.09);
    scale() = 40;
}

// A 3 x 3 grid of spacing 5 in the plane z = 1, the centre raised to z = 11; or the net of
// a net file.
static void setstartnet() {
    if (usestartnet()) {
        return;
    }
    for (int16_t i = 0; i <= 2; i++) {
        for (int16_t j = 0; j <= 2; j++) {
            controlpoint& point = controlnet()[i][j];
            point.x = 5 * (i - 1);
            point.y = 5 * (j - 1);
            point.z = 1;
        }
    }
    controlnet()[1][1].z = 11;
}

void setstartstate() {
    setupview();
    centerx() = getmaxx() / 2;
    centery() = getmaxy() / 2;
    degreeu() = 2;
    degreev() = 2;
    setstartnet();
}

// Point n of the keys and of the labels, counted row by row.
static controlpoint& numberedpoint(int n) {
    return controlnet()[(n - 1) / 3][(n - 1) % 3];
}

// Ctrl-F1..Ctrl-F9 lower and Alt-F1..Alt-F9 raise a point; F10 in any form does nothing.
static void applypointkey(uint8_t code) {
    if (code >= keyctrlf1 && code <= keyctrlf9) {
        numberedpoint(code - keyctrlf1 + 1).z -= 1;
    } else if (code >= keyaltf1 && code <= keyaltf9) {
        numberedpoint(code - keyaltf1 + 1).z += 1;
    }
}

// Only the code counts, so a plain character with the code of a handled key acts as that
// key. The guards compare strictly and refuse silently.
void applykey(uint8_t code, int16_t* showaxes, int16_t* shownumbers) {
    switch (code) {
        case keyf1:
            *showaxes = *showaxes ^ 1;
            break;
        case keyf2:
            *shownumbers = *shownumbers ^ 1;
            break;
        case keyf3:
            surfacecolor() = (surfacecolor() + 1) % 16;
            break;
        case keyf4:
            pointcolor() = (pointcolor() + 1) % 16;
            break;
        case keyup:
            if (planenormal().y > 40) {
                planenormal().y -= 40;
            }
            break;
        case keypgup:
            scale() += 5;
            break;
        case keyleft:
            if (planenormal().x > 40) {
                planenormal().x -= 40;
            }
            break;
        case keyright:
            planenormal().x += 40;
            break;
        case keydown:
            planenormal().y += 40;
            break;
        case keypgdn:
            if (scale() > 5) {
                scale() -= 5;
            }
            break;
        default:
            applypointkey(code);
            break;
    }
}

// The F2 hint sets no colour of its own: it comes out white after the axes, or in
// surfacecolor when the axes are hidden.
static void drawmarkers() {
    outtextxy(1, static_cast<int16_t>(3 * textheight("[")), f2hint);
    markcontrolnet(controlnet(), degreeu(), degreev());
}

void drawframe(int16_t showaxes, int16_t* shownumbers) {
    setcolor(surfacecolor());
    meshsurface(surfx, surfy, surfz, 0, 1, 0, 1);
    if (showaxes != 0) {
        setcolor(15);
        drawaxes(3, 2);
    }
    if (*shownumbers != 0) {
        setcolor(14);
        *shownumbers = numbercontrolnet(controlnet(), degreeu(), degreev());
    } else {
        drawmarkers();
    }
}

uint8_t readkeycode() {
    int16_t code = getch();
    if (code == 0) {
        code = getch();
    }
    return static_cast<uint8_t>(code);
}

// The result of opengraphics is not looked at: when graphics could not be opened, the first
// drawing call of the loop ends the program with the library's message.
void viewermain() {
    int16_t showaxes = 1;
    int16_t shownumbers = 1;
    setdrawingparameters();
    showhelp();
    opengraphics();
    setstartstate();
    uint8_t code;
    do {
        drawframe(showaxes, &shownumbers);
        setpointertargets(markerplaces(controlnet(), degreeu(), degreev()));
        code = readkeycode();
        applykey(code, &showaxes, &shownumbers);
        cleardevice();
    } while (code != keyesc);
    closegraph();
    printcontrolnet(controlnet(), degreeu(), degreev());
}

// The x87 computes in 64-bit precision here, as every frame needs; a system that starts
// programs at 53 bits (Windows) is set right first, and a processor that will not be is
// said and refused.
bool extendedprecisionready(const char* program) {
    if (useextendedprecision()) {
        return true;
    }
    std::fprintf(stderr, "%s: the processor does not compute in 64-bit extended precision\n",
                 program);
    return false;
}

// The device options come first; the viewer itself reads no argument. After Esc and the
// closing report the program ends with status 0, which is what scripts expect; 1 when the
// report (or the help) could not be written to standard output; 3 when the trace, a frame or
// the recording (--record, --svg) could not be written, whether or not the report was.
int bezierviewprogram(int argc, char** argv) {
    keepstandardstreams();  // first of all: on Windows, the streams in binary mode
    if (!extendedprecisionready("bezierview")) {
        return 2;
    }
    devicesettings settings;
    int status = parsedeviceoptions(argc, argv, "bezierview", &settings);
    if (status != -1) {
        return status == 0 ? closeconsole("bezierview") : status;
    }
    if (settings.netpath != nullptr && !readstartnet(settings.program, settings.netpath)) {
        return 2;
    }
    status = startdevice(settings);
    if (status != -1) {
        return status;
    }
    viewermain();
    int stopped = stopdevice();
    int closed = closeconsole("bezierview");
    return stopped != 0 ? stopped : closed;
}
