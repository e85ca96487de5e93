#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "surface/surface.h"

// The nine control points of the viewer's 3 x 3 net from text written as its closing report
// writes them, so that the report of one run starts the next: a line
// "P[i][j] = (x, y, z)" for each i and j from 0 to 2, in any order, each exactly once, the
// numbers as the report prints them (decimals, read exactly as they say). Every line that is
// not a point's (the report's heading, blank lines, the help screen before it) is passed over.

// What was wrong, and where: the line (counted from 1; 0 when no one line is to blame, as for
// a point that is missing) and that line's text.
struct netproblem {
    size_t line = 0;
    std::string what;
    std::string text;
};

// The points into net[0..2][0..2]; false with the problem when the text does not give them,
// and the net then left as it was.
bool readnet(std::string_view text, controlnettype* net, netproblem* problem);
