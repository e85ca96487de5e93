/*
 * Samples the surface on a grid over the unit parameter square, joins the samples into triangles
 * and writes them as OBJ text or binary STL. Both save functions hand a writer to savesafely,
 * which opens the output, runs the writer and tells closesafefile whether it succeeded. Each
 * writer calls patchmesh afresh, so the mesh follows the control net and line counts of that
 * moment.
 */
#include "app/meshfiles.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/plot.h"
#include "device/system/errortext.h"
#include "device/system/safefile.h"
#include "draw/draw.h"
#include "surface/surface.h"

// A normal estimate at each cell's centre, always inside the parameter square: on the
// square's edge the estimate measures the jump to the origin outside it, which would turn a
// border normal anywhere. A vertex takes the mean of its cells' estimates.

static bool unit(double* x, double* y, double* z) {
    const double length = std::sqrt(*x * *x + *y * *y + *z * *z);
    // Written as a negation so that a NaN length fails too; zero, NaN and infinite lengths give
    // the zero vector instead of a division.
    if (!(length > 0) || !std::isfinite(length)) {
        *x = *y = *z = 0;
        return false;
    }
    *x /= length;
    *y /= length;
    *z /= length;
    return true;
}

// Where the estimate has no usable length the result is the zero vector, which adds nothing to a
// vertex's sum.
static void estimate(extended u, extended v, double* x, double* y, double* z) {
    extended nx = 0, ny = 0, nz = 0;
    surfnormal(&nx, &ny, &nz, surfx, surfy, surfz, u, v);
    *x = double(nx);
    *y = double(ny);
    *z = double(nz);
    unit(x, y, z);
}

static std::vector<extended> places(extended lines) {
    std::vector<extended> found;
    forcurveplaces(0, 1, lines, [&](extended p) { found.push_back(p); });
    return found;
}

trianglemesh patchmesh() {
    const std::vector<extended> us = places(ulines()), vs = places(vlines());
    trianglemesh mesh;
    mesh.columns = us.size();
    mesh.rows = vs.size();
    // With v outside and u inside, the sample at column i and row j gets number j * columns + i,
    // which the cell loop below counts on.
    for (extended v : vs) {
        for (extended u : us) {
            mesh.vertices.push_back({.u = u,
                                     .v = v,
                                     .x = double(surfx(u, v)),
                                     .y = double(surfy(u, v)),
                                     .z = double(surfz(u, v)),
                                     .nx = 0,
                                     .ny = 0,
                                     .nz = 0});
        }
    }
    // Adding one to the index, not taking one from the unsigned count, lets an empty grid run no
    // cells instead of wrapping round.
    for (size_t j = 0; j + 1 < mesh.rows; j++) {
        for (size_t i = 0; i + 1 < mesh.columns; i++) {
            // The corners run round the cell: with 36 columns, i = 2 and j = 1 give a = 38, b =
            // 39, c = 75 and d = 74.
            const size_t a = j * mesh.columns + i, b = a + 1, c = a + mesh.columns + 1,
                         d = a + mesh.columns;
            double nx, ny, nz;
            estimate((us[i] + us[i + 1]) / 2, (vs[j] + vs[j + 1]) / 2, &nx, &ny, &nz);
            // From u to v: (a, b, c) and (a, c, d) turn as the estimate does.
            mesh.triangles.push_back({.corner = {a, b, c}, .nx = nx, .ny = ny, .nz = nz});
            mesh.triangles.push_back({.corner = {a, c, d}, .nx = nx, .ny = ny, .nz = nz});
            for (size_t corner : {a, b, c, d}) {
                mesh.vertices[corner].nx += nx;
                mesh.vertices[corner].ny += ny;
                mesh.vertices[corner].nz += nz;
            }
        }
    }
    // Scaling the sum to length 1 gives the mean's direction without dividing by the number of
    // cells.
    for (meshvertex& vertex : mesh.vertices) {
        unit(&vertex.nx, &vertex.ny, &vertex.nz);
    }
    return mesh;
}

static int failed(const char* path, int error) {
    std::fprintf(stderr, "bezierplot: cannot write %s: %s\n", path, systemerrortext(error).c_str());
    return plotfailed;
}

// Writes the file through the safe writer; the body says whether every write went well.
template <typename body>
static int savesafely(const char* path, body&& write) {
    safefile out;
    if (!opensafefile(path, &out)) {
        return failed(path, errno);
    }
    // Cleared so that a value left by an earlier call is not taken for the reason of a failed
    // write.
    errno = 0;
    // writeobj ignores the results of its single prints; the stream's error flag stays set after a
    // failure, so one test here covers them.
    const bool written = write(out.file) && std::ferror(out.file) == 0;
    // Saved before closesafefile, which may change errno.
    const int writeerror = errno;
    if (!closesafefile(&out, written)) {
        return failed(path, written || writeerror == 0 ? errno : writeerror);
    }
    return plotdone;
}

// A double as the shortest text that reads back to it.
static void writenumber(FILE* out, double value) {
    char text[32];
    // 0.1 stops at one digit, a third needs 16. Seventeen are enough for every finite double; a
    // NaN never compares equal and keeps the last text.
    for (int digits = 1; digits <= 17; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    std::fputs(text, out);
}

static void writetriple(FILE* out, const char* kind, double x, double y, double z) {
    std::fputs(kind, out);
    for (double value : {x, y, z}) {
        std::fputc(' ', out);
        writenumber(out, value);
    }
    std::fputc('\n', out);
}

static bool writeobj(FILE* out) {
    const trianglemesh mesh = patchmesh();
    std::fprintf(out,
                 "# bezierview's Bezier patch: %zu x %zu samples where the wireframe's curves "
                 "cross,\n# in the world's own units (a key moves a control point by one).\n"
                 "o patch\n",
                 mesh.columns, mesh.rows);
    for (const meshvertex& vertex : mesh.vertices) {
        writetriple(out, "v", vertex.x, vertex.y, vertex.z);
    }
    for (const meshvertex& vertex : mesh.vertices) {
        writetriple(out, "vn", vertex.nx, vertex.ny, vertex.nz);
    }
    for (const trianglemesh::triangle& t : mesh.triangles) {
        // OBJ counts from 1, and since normals are written in vertex order, one number serves for
        // both.
        std::fprintf(out, "f %zu//%zu %zu//%zu %zu//%zu\n", t.corner[0] + 1, t.corner[0] + 1,
                     t.corner[1] + 1, t.corner[1] + 1, t.corner[2] + 1, t.corner[2] + 1);
    }
    std::fputs("o controlnet\n", out);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            const controlpoint& point = controlnet()[i][j];
            writetriple(out, "v", double(point.x), double(point.y), double(point.z));
        }
    }
    // The net's rows and columns as lines through its points, P[i][j] the (3i + j + 1)th.
    const size_t first = mesh.vertices.size() + 1;
    // A 36 x 36 mesh has 1296 vertices, so first is 1297; for k = 1 the row is 1300, 1301, 1302
    // and the column below 1298, 1301, 1304.
    for (size_t k = 0; k < 3; k++) {
        std::fprintf(out, "l %zu %zu %zu\n", first + 3 * k, first + 3 * k + 1, first + 3 * k + 2);
    }
    for (size_t k = 0; k < 3; k++) {
        std::fprintf(out, "l %zu %zu %zu\n", first + k, first + k + 3, first + k + 6);
    }
    return true;
}

// Binary STL: little-endian 32-bit floats and counts, whatever the processor.
static void putbytes(std::vector<uint8_t>* bytes, uint32_t value, int count) {
    // Lowest byte first: 0x01020304 with count 4 gives 04 03 02 01. The count must not exceed 4,
    // as a shift by 32 is undefined.
    for (int k = 0; k < count; k++) {
        bytes->push_back(uint8_t(value >> (8 * k)));
    }
}

static void putfloat(std::vector<uint8_t>* bytes, double value) {
    const float single = float(value);
    uint32_t bits;
    // Copies the bit pattern; a conversion to uint32_t would turn 1.5 into 1.
    std::memcpy(&bits, &single, 4);
    putbytes(bytes, bits, 4);
}

static bool writestl(FILE* out) {
    const trianglemesh mesh = patchmesh();
    std::vector<uint8_t> bytes;
    // The header must not begin with "solid", which would make readers take it for text.
    const char header[80] = "bezierview Bezier patch, binary STL, in the world's own units";
    bytes.insert(bytes.end(), header, header + 80);
    putbytes(&bytes, uint32_t(mesh.triangles.size()), 4);
    for (const trianglemesh::triangle& t : mesh.triangles) {
        putfloat(&bytes, t.nx);
        putfloat(&bytes, t.ny);
        putfloat(&bytes, t.nz);
        for (size_t corner : t.corner) {
            putfloat(&bytes, mesh.vertices[corner].x);
            putfloat(&bytes, mesh.vertices[corner].y);
            putfloat(&bytes, mesh.vertices[corner].z);
        }
        // A zero attribute count ends the record: 12 floats of 4 bytes and these 2 make 50 bytes,
        // so n triangles give a file of 84 + 50n.
        putbytes(&bytes, 0, 2);
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

int saveobjfile(const char* path) {
    return savesafely(path, writeobj);
}

int savestlfile(const char* path) {
    return savesafely(path, writestl);
}
