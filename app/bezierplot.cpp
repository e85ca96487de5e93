#include "app/plot.h"
#include "device/console.h"

int main(int argc, char** argv) {
    plotoptions options;
    int status = parseplotoptions(argc, argv, &options);
    if (status == -1) {
        status = runplot(options);
    }
    int closed = closeconsole("bezierplot");
    return status == plotdone && closed != 0 ? plotfailed : status;
}
