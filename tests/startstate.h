#pragma once

#include "app/viewer.h"
#include "draw/draw.h"
#include "surface/surface.h"
#include "view/view.h"

// The viewer's state when it draws its first frame, made by the viewer's own start-up
// functions in the order it runs them: the drawing parameters, then, on the screen opened
// meanwhile, the view, the screen centre, the degrees and the start control net. What an
// earlier case left behind goes back to its value at program load first, since setupview
// builds on the view direction it finds. The screen must be open: its size sets the centre.
inline void viewerstartstate() {
    resetsurface();
    resetview();
    resetdrawingparameters();
    setdrawingparameters();
    setstartstate();
}

// The viewer's start net alone, and its degrees, on a surface back at its state at program
// load: P[i][j] = (5(i - 1), 5(j - 1), 1), the centre raised to z = 11. For the tests of the
// surface and its files, which open no screen.
inline void viewerstartnet() {
    resetsurface();
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            controlnet()[i][j] = controlpoint{extended(5 * (i - 1)), extended(5 * (j - 1)), 1};
        }
    }
    controlnet()[1][1].z = 11;
    degreeu() = 2;
    degreev() = 2;
}
