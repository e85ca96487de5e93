#include "app/plot.h"

int main(int argc, char** argv) {
    plotoptions options;
    int status = parseplotoptions(argc, argv, &options);
    if (status != -1) {
        return status;
    }
    return runplot(options);
}
