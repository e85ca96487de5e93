#include "app/viewer.h"
#include "device/device.h"

// The device options come first; the viewer itself reads no argument. After Esc and the
// closing report the program ends with status 0, which is what scripts expect.
int main(int argc, char** argv) {
    devicesettings settings;
    int status = parsedeviceoptions(argc, argv, "bezierview", &settings);
    if (status != -1) {
        return status;
    }
    status = startdevice(settings);
    if (status != -1) {
        return status;
    }
    viewermain();
    stopdevice();
    return 0;
}
