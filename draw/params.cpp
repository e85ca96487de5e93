#include "draw/draw.h"

// The drawing parameters hold zero until the program gives them their start values; only
// the two colours have values at program load.
static extended ulinesvalue = 0;
static extended vlinesvalue = 0;
static extended curvestepvalue = 0;
static int16_t surfacecolorvalue = 1;
static int16_t pointcolorvalue = 12;

extended& ulines() {
    return ulinesvalue;
}
extended& vlines() {
    return vlinesvalue;
}
extended& curvestep() {
    return curvestepvalue;
}
int16_t& surfacecolor() {
    return surfacecolorvalue;
}
int16_t& pointcolor() {
    return pointcolorvalue;
}

void resetdrawingparameters() {
    ulinesvalue = 0;
    vlinesvalue = 0;
    curvestepvalue = 0;
    surfacecolorvalue = 1;
    pointcolorvalue = 12;
}
