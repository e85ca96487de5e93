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
