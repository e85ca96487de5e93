#include <unistd.h>

#include "device/backend.h"

// Plain bytes until the escape-sequence decoder is built.
int readterminalkey(int fd) {
    unsigned char byte = 0;
    if (read(fd, &byte, 1) != 1) {
        return keyquit;
    }
    return byte;
}
