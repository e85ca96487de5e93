#include "app/plot.h"

int main(int argc, char** argv) {
    return bezierplotprogram(argc, argv);
}
