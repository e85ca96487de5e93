#include "app/viewer.h"
#include "device/console.h"
#include "device/device.h"

// The device options come first; the viewer itself reads no argument. After Esc and the
// closing report the program ends with status 0, which is what scripts expect; 1 when the
// report (or the help) could not be written to standard output.
int main(int argc, char** argv) {
    devicesettings settings;
    int status = parsedeviceoptions(argc, argv, "bezierview", &settings);
    if (status != -1) {
        return status == 0 ? closeconsole("bezierview") : status;
    }
    status = startdevice(settings);
    if (status != -1) {
        return status;
    }
    viewermain();
    stopdevice();
    return closeconsole("bezierview");
}
