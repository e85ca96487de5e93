/*
 * Turns pixel shapes and frame times into the whole numbers a GIF stores.
 */
#include "device/record/gif.h"

uint8_t gifaspectbyte(int16_t pixelwidth, int16_t pixelheight) {
    if (pixelwidth <= 0 || pixelheight <= 0 || pixelwidth == pixelheight) {
        return 0;
    }
    // round(64 * width / height) - 15, in whole numbers
    long byte = (128L * pixelwidth + pixelheight) / (2L * pixelheight) - 15;
    // At least 1, as 0 means no ratio; 5 by 6 pixels give 646 / 12 - 15 = 38.
    return static_cast<uint8_t>(byte < 1 ? 1 : byte > 255 ? 255 : byte);
}

int gifdelay(long milliseconds, int longest) {
    // Halves round up: 45 ms gives 5.
    long hundredths = (milliseconds + 5) / 10;
    return hundredths < gifshortestdelay ? gifshortestdelay
           : hundredths > longest        ? longest
                                         : static_cast<int>(hundredths);
}
