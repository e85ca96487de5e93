#include "app/viewer.h"

int main(int argc, char** argv) {
    return bezierviewprogram(argc, argv);
}
