/*
 * Undoes a run by calling five resets in turn, the device layer last.
 */
#include "app/startnet.h"
#include "app/viewer.h"
#include "device/device.h"
#include "draw/draw.h"
#include "surface/surface.h"
#include "view/view.h"

void resetprogram() {
    resetsurface();
    forgetstartnet();
    resetview();
    resetdrawingparameters();
    resetdevice();
}
