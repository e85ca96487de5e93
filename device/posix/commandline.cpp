/*
 * Hands the caller's argument array back unchanged; the count is ignored.
 */
#include "device/system/commandline.h"

char** commandlinearguments(int*, char** argv) {
    return argv;
}
