#pragma once

#include <string>
#include <vector>

#include "surface/extended.h"

// bezierplot's patch for 3D tools: the surface sampled where the wireframe's curves cross
// (the ulines x vlines grid, as drawn), each cell two triangles turned so that their normal
// follows the program's normal estimate, from u to v; in the world's own units.

struct meshvertex {
    extended u, v;      // the parameters it was sampled at
    double x, y, z;     // the surface point, as a double
    double nx, ny, nz;  // unit normal (zero where the estimate gave none)
};

struct trianglemesh {
    size_t columns = 0, rows = 0;      // vertices along u and along v
    std::vector<meshvertex> vertices;  // row by row: v fixed, u rising
    // Each triangle's three vertex numbers (from 0) and its unit normal.
    struct triangle {
        size_t corner[3];
        double nx, ny, nz;
    };
    std::vector<triangle> triangles;
};

// The mesh of the current control net and drawing parameters.
trianglemesh patchmesh();

// The mesh as a Wavefront OBJ file (the patch, then the nine control points and the control
// net as a second object) or a binary STL file (the patch alone), written safely; 0, or 1 with
// the reason said on standard error.
int saveobjfile(const char* path);
int savestlfile(const char* path);
