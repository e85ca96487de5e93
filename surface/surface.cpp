#include "surface/surface.h"

// The net and degrees live for the whole run; the key loop sets and edits them, every
// evaluation below reads them afresh so that an edit shows in the next frame.
static controlnettype thecontrolnet;
static int16_t thedegreeu;
static int16_t thedegreev;

controlnettype& controlnet() {
    return thecontrolnet;
}
int16_t& degreeu() {
    return thedegreeu;
}
int16_t& degreev() {
    return thedegreev;
}

void resetsurface() {
    for (int i = 0; i < netsize; i++) {
        for (int j = 0; j < netsize; j++) {
            thecontrolnet[i][j] = controlpoint{0, 0, 0};
        }
    }
    thedegreeu = 0;
    thedegreev = 0;
}

const extended zeroeps = extended(0.001);

extended binomial(int16_t n, int16_t k) {
    return binomialof<extended>(n, k);
}

extended power(extended x, extended y) {
    return powerof(x, y);
}

extended bernstein(int16_t i, int16_t n, extended t) {
    return bernsteinof(i, n, t);
}

extended patchx(const controlnettype& net, int16_t m, int16_t n, extended u, extended v) {
    return patchof(net, m, n, u, v, &controlpoint::x);
}

extended patchy(const controlnettype& net, int16_t m, int16_t n, extended u, extended v) {
    return patchof(net, m, n, u, v, &controlpoint::y);
}

extended patchz(const controlnettype& net, int16_t m, int16_t n, extended u, extended v) {
    return patchof(net, m, n, u, v, &controlpoint::z);
}

extended surfx(extended u, extended v) {
    return patchx(controlnet(), degreeu(), degreev(), u, v);
}

extended surfy(extended u, extended v) {
    return patchy(controlnet(), degreeu(), degreev(), u, v);
}

extended surfz(extended u, extended v) {
    return patchz(controlnet(), degreeu(), degreev(), u, v);
}
