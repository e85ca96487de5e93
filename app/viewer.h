#pragma once

#include <cstdint>

#include "surface/surface.h"

// The viewer's control flow: start-up, the key loop and the text screens.

// The system's own main: help screen, graphics, key loop until Esc, closing report.
void viewermain();

// The whole bezierview program, as its main runs it: the device options, the device started,
// viewermain, the device stopped; the status to exit with.
int bezierviewprogram(int argc, char** argv);

int16_t opengraphics();
void showhelp();
void printcontrolnet(const controlnettype& net, int16_t m, int16_t n);

// Start-up pieces, in the order the viewer runs them (the help screen and opengraphics()
// come between the two). bezierplot runs the same pieces without the help screen.
void setdrawingparameters();  // ulines, vlines, curvestep, scale
void setstartstate();         // setupview, screen centre, degrees, start control net

// One key of the key table applied to the program state; the display flags are the
// caller's. Codes without an action change nothing.
void applykey(uint8_t code, int16_t* showaxes, int16_t* shownumbers);

// The whole program's state back to its value at program load: the control net, the view,
// the drawing parameters and the device layer. For tests and fuzzers that run the programs'
// pieces many times in one process.
void resetprogram();

// The extended real set up in this thread to compute as every frame needs (the x87 at 64-bit
// precision); false, said on standard error in the program's name, where it cannot be.
bool extendedprecisionready(const char* program);
