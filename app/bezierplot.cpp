/*
 * Passes the system's arguments through commandlinearguments, which may change argc, to
 * bezierplotprogram.
 */
#include "app/plot.h"
#include "device/system/commandline.h"

int main(int argc, char** argv) {
    char** arguments = commandlinearguments(&argc, argv);
    return bezierplotprogram(argc, arguments);
}
