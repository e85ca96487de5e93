// Preloaded into the native programs: writes every pow call's arguments, as the bit patterns
// of the two doubles in hexadecimal, to the file named by POWLOG, then gives glibc's result.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static FILE* logfile;

static uint64_t bits(double value) {
    uint64_t b;
    memcpy(&b, &value, sizeof b);
    return b;
}

double pow(double x, double y) {
    static double (*realpow)(double, double);
    if (realpow == NULL) {
        realpow = (double (*)(double, double))dlsym(RTLD_NEXT, "pow");
    }
    if (logfile == NULL && getenv("POWLOG") != NULL) {
        logfile = fopen(getenv("POWLOG"), "a");
    }
    if (logfile != NULL) {
        fprintf(logfile, "%016" PRIx64 " %016" PRIx64 "\n", bits(x), bits(y));
    }
    return realpow(x, y);
}
