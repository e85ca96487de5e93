#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/device.h"
#include "device/graphics.h"
#include "device/trace.h"
#include "draw/draw.h"
#include "surface/surface.h"
#include "tests/headlessscreen.h"
#include "tests/testfiles.h"
#include "tests/tracereader.h"
#include "view/view.h"

// The plot renderers: dots, shading and the cell-by-cell mesh.

namespace plotrenderers {

struct sample {
    char coordinate;
    extended u, v;
};
std::vector<sample> samples;

// A saddle-free dome over a 10 x 10 square, like the viewer's start patch; every corner of a
// parameter grid lands on its own pixel.
extended domex(extended u, extended v) {
    return 5 * (2 * u - 1) + 0 * v;
}
extended domey(extended u, extended v) {
    return 5 * (2 * v - 1) + 0 * u;
}
extended domez(extended u, extended v) {
    return 1 + 40 * u * (1 - u) * v * (1 - v);
}

extended recordedx(extended u, extended v) {
    samples.push_back({'x', u, v});
    return domex(u, v);
}
extended recordedy(extended u, extended v) {
    samples.push_back({'y', u, v});
    return domey(u, v);
}
extended recordedz(extended u, extended v) {
    samples.push_back({'z', u, v});
    return domez(u, v);
}

// The viewer's start on the shared VGA screen; every call from the start of a test is traced.
class PlotRenderers : public viewerstart {
   protected:
    void SetUp() override {
        viewerstart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        samples.clear();
        scratch = openscratchfile("test_renderers");
        trace = scratch.file;
        ASSERT_NE(trace, nullptr) << scratch.path;
        devicetrace(trace);
    }
    void TearDown() override {
        devicetrace(nullptr);
        closescratchfile(&scratch);
    }
    // The drawing calls of one name since the start of the test, in order.
    std::vector<tracecall> calls(const std::string& name) {
        flushtrace();
        fflush(trace);
        std::vector<tracecall> found;
        for (const tracecall& c : readdrawingcalls(trace)) {
            if (c.name == name) {
                found.push_back(c);
            }
        }
        fseek(trace, 0, SEEK_END);  // the next call is written after what was read
        return found;
    }

    scratchfile scratch;
    FILE* trace = nullptr;
};

pixel pixelof(extended x, extended y, extended z) {
    extended h = 0;
    extended v = 0;
    project(x, y, z, &h, &v);
    return mappixel(h, v);
}

pixel domepixel(extended u, extended v) {
    return pixelof(domex(u, v), domey(u, v), domez(u, v));
}

// Every dot or corner asks for z, then y, then x at one parameter point.
void expectzyxtriples(const std::vector<sample>& recorded, size_t first) {
    for (size_t k = first; k + 2 < recorded.size(); k += 3) {
        ASSERT_EQ(recorded[k].coordinate, 'z') << k;
        ASSERT_EQ(recorded[k + 1].coordinate, 'y') << k;
        ASSERT_EQ(recorded[k + 2].coordinate, 'x') << k;
        ASSERT_TRUE(recorded[k].u == recorded[k + 2].u && recorded[k].v == recorded[k + 2].v);
        ASSERT_TRUE(recorded[k].u == recorded[k + 1].u && recorded[k].v == recorded[k + 1].v);
    }
}

TEST_F(PlotRenderers, PlotpointAndPlotpointcolorSetTheSamePixel) {
    const struct { extended x, y, z; } points[] = {{-5, -5, 1}, {0, 0, 0}, {5, 5, 1}, {0, 0, 3.5}};
    setcolor(3);
    for (const auto& p : points) {
        plotpoint(p.x, p.y, p.z);
        plotpointcolor(p.x, p.y, p.z, 4);
    }
    EXPECT_EQ(getcolor(), 3);
    EXPECT_TRUE(calls("setcolor").size() == 1u) << "the plotters must not change the colour";
    std::vector<tracecall> dots = calls("putpixel");
    ASSERT_EQ(dots.size(), 8u);
    for (size_t i = 0; i < 4; ++i) {
        pixel expected = pixelof(points[i].x, points[i].y, points[i].z);
        EXPECT_EQ(dots[2 * i].numbers, (std::vector<int>{expected.x, expected.y, 3}));
        EXPECT_EQ(dots[2 * i + 1].numbers, (std::vector<int>{expected.x, expected.y, 4}));
    }
    // The corner point of the viewer's start net, on the 640 x 480 screen.
    EXPECT_EQ(dots[0].numbers[0], 218);
    EXPECT_EQ(dots[0].numbers[1], 175);
}

TEST_F(PlotRenderers, DotsurfaceRunsRowsClosingRowColumnsClosingColumn) {
    setcolor(5);
    dotsurface(recordedx, recordedy, recordedz, 0, 1, 0, 1);
    ASSERT_EQ(samples.size(), 3u * 888u);
    expectzyxtriples(samples, 0);
    std::vector<sample> dots;
    for (size_t k = 0; k < samples.size(); k += 3) {
        dots.push_back(samples[k]);
    }
    // 36 rows of 12, then the closing row at v = 1 exactly, and the same for the columns.
    for (size_t k = 0; k < 888; ++k) {
        SCOPED_TRACE(k);
        size_t pass = k < 432 ? 0 : k < 444 ? 1 : k < 876 ? 2 : 3;
        size_t index = pass == 0 ? k : pass == 1 ? k - 432 : pass == 2 ? k - 444 : k - 876;
        extended along = extended(0.09) * int32_t(index % 12);
        extended across = extended(int32_t(index / 12)) / 35;
        extended u = pass < 2 ? along : pass == 2 ? across : 1;
        extended v = pass == 0 ? across : pass == 1 ? 1 : along;
        ASSERT_NEAR(static_cast<double>(dots[k].u), static_cast<double>(u), 1e-15);
        ASSERT_NEAR(static_cast<double>(dots[k].v), static_cast<double>(v), 1e-15);
    }
    // The last row is the accumulated value just short of 1, plotted again at 1 by the
    // closing row; likewise the last column.
    EXPECT_TRUE(dots[420].v < 1 && dots[420].v > 1 - extended(1e-17));
    EXPECT_TRUE(dots[432].v == 1);
    EXPECT_TRUE(dots[444 + 420].u < 1 && dots[444 + 420].u > 1 - extended(1e-17));
    EXPECT_TRUE(dots[876].u == 1);
    // No dot at u = 1 in a row: 0.99 + 0.09 passes the end.
    EXPECT_NEAR(static_cast<double>(dots[11].u), 0.99, 1e-15);

    std::vector<tracecall> pixels = calls("putpixel");
    ASSERT_EQ(pixels.size(), 888u);
    for (size_t k = 0; k < 888; ++k) {
        pixel expected = domepixel(dots[k].u, dots[k].v);
        ASSERT_EQ(pixels[k].numbers, (std::vector<int>{expected.x, expected.y, 5})) << k;
    }
    EXPECT_EQ(getcolor(), 5);
}

TEST_F(PlotRenderers, ShadesurfacePassesChooseRowsColumnsOrBoth) {
    const struct {
        int16_t passes;
        size_t dots;
        bool rowsfirst;
    } cases[] = {
        {0, 864, true}, {1, 432, true}, {-1, 432, false}, {100, 432, true}, {-32768, 432, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passes);
        samples.clear();
        size_t before = calls("putpixel").size();
        shadesurface(recordedx, recordedy, recordedz, 0, 1, 0, 1, 14, 1, c.passes);
        // Every shaded dot: a normal estimate of twelve evaluations, then the dot's z, y, x.
        ASSERT_EQ(samples.size(), 15 * c.dots);
        for (size_t k = 0; k < samples.size(); k += 15) {
            expectzyxtriples(
                std::vector<sample>(samples.begin() + k + 12, samples.begin() + k + 15), 0);
        }
        EXPECT_EQ(calls("putpixel").size() - before, c.dots);
        const sample& first = samples[12];
        const sample& second = samples[15 + 12];
        EXPECT_EQ(first.v == second.v, c.rowsfirst);
        EXPECT_EQ(first.u == second.u, !c.rowsfirst);
        if (c.dots == 864) {
            const sample& column = samples[15 * 432 + 12];
            const sample& next = samples[15 * 433 + 12];
            EXPECT_TRUE(column.u == next.u && column.v != next.v);
        }
    }
}

// A flat square through the origin spanned by a and b, with a x b along viewdir: its normal
// faces the eye. Swapping the parameters reverses the normal.
vector3 spana;
vector3 spanb;
extended planex(extended u, extended v) {
    return 8 * ((u - extended(0.5)) * spana.x + (v - extended(0.5)) * spanb.x);
}
extended planey(extended u, extended v) {
    return 8 * ((u - extended(0.5)) * spana.y + (v - extended(0.5)) * spanb.y);
}
extended planez(extended u, extended v) {
    return 8 * ((u - extended(0.5)) * spana.z + (v - extended(0.5)) * spanb.z);
}
extended swappedx(extended u, extended v) {
    return planex(v, u);
}
extended swappedy(extended u, extended v) {
    return planey(v, u);
}
extended swappedz(extended u, extended v) {
    return planez(v, u);
}
extended flat(extended, extended) {
    return 2;
}

TEST_F(PlotRenderers, ShadeColourFollowsTheSideFacingTheEye) {
    const vector3& d = viewdir();
    spana = {-d.y, d.x, 0};
    spanb = {d.y * spana.z - d.z * spana.y, d.z * spana.x - d.x * spana.z,
             d.x * spana.y - d.y * spana.x};
    const struct {
        const char* what;
        surfacefunction fx, fy, fz;
        int expected;
    } cases[] = {
        {"facing the eye", planex, planey, planez, 14},
        {"parameters swapped", swappedx, swappedy, swappedz, 4},
        {"zero normal counts as front", flat, flat, flat, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = calls("putpixel").size();
        shadesurface(c.fx, c.fy, c.fz, 0, 1, 0, 1, 14, 4, 0);
        std::vector<tracecall> dots = calls("putpixel");
        ASSERT_EQ(dots.size() - before, 864u);
        for (size_t k = before; k < dots.size(); ++k) {
            ASSERT_EQ(dots[k].numbers.at(2), c.expected) << k;
        }
    }
}

// The worked order of the 2 x 2 mesh: (i, j) is the corner at u = i/2, v = j/2.
TEST_F(PlotRenderers, CellsurfaceWalksBackwardsInTheWorkedOrder) {
    ulines() = 2;
    vlines() = 2;
    cellsurface(recordedx, recordedy, recordedz, 0, 1, 0, 1);
    const int order[13][4] = {{2, 2, 2, 2}, {2, 1, 2, 2}, {2, 0, 2, 1}, {2, 2, 1, 2}, {2, 1, 1, 1},
                              {1, 2, 1, 1}, {2, 0, 1, 0}, {1, 1, 1, 0}, {1, 2, 0, 2}, {1, 1, 0, 1},
                              {0, 2, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    std::vector<tracecall> lines = calls("line");
    ASSERT_EQ(lines.size(), 13u);
    for (int k = 0; k < 13; ++k) {
        pixel from = domepixel(extended(order[k][0]) / 2, extended(order[k][1]) / 2);
        pixel to = domepixel(extended(order[k][2]) / 2, extended(order[k][3]) / 2);
        EXPECT_EQ(lines[k].numbers, (std::vector<int>{from.x, from.y, to.x, to.y})) << k;
    }
    // V + 2 + U (3V + 2) corner samples, each z, y, x.
    ASSERT_EQ(samples.size(), 3u * 20u);
    expectzyxtriples(samples, 0);
    std::set<std::pair<int, int>> corners;
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            pixel p = domepixel(extended(i) / 2, extended(j) / 2);
            corners.insert({p.x, p.y});
        }
    }
    EXPECT_EQ(corners.size(), 9u) << "the corners must be told apart by their pixels";
}

struct gridcase {
    int u, v;
};

TEST_F(PlotRenderers, CellsurfaceDrawsTheWholeGridOnce) {
    const gridcase cases[] = {{35, 35}, {1, 35}, {5, 7}, {7, 1}};
    for (const gridcase& c : cases) {
        SCOPED_TRACE(std::to_string(c.u) + " x " + std::to_string(c.v));
        ulines() = c.u;
        vlines() = c.v;
        samples.clear();
        size_t before = calls("line").size();
        cellsurface(recordedx, recordedy, recordedz, 0, 1, 0, 1);
        std::vector<tracecall> lines = calls("line");
        lines.erase(lines.begin(), lines.begin() + before);
        ASSERT_EQ(lines.size(), static_cast<size_t>(c.v + 1 + c.u * (2 * c.v + 1)));
        ASSERT_EQ(samples.size(), 3u * (c.v + 2 + c.u * (3 * c.v + 2)));
        expectzyxtriples(samples, 0);
        // Nothing outside the parameter square is sampled, and the row at vstart and the
        // column at ustart are reached: the accumulated parameters stay just above 0.
        extended lowu = 1;
        extended lowv = 1;
        for (const sample& s : samples) {
            ASSERT_TRUE(s.u >= 0 && s.u <= 1 && s.v >= 0 && s.v <= 1);
            lowu = std::min(lowu, s.u);
            lowv = std::min(lowv, s.v);
        }
        EXPECT_LT(static_cast<double>(lowu), 1e-15);
        EXPECT_LT(static_cast<double>(lowv), 1e-15);
        // Every grid edge once, as a pair of corner pixels (the first line has zero length).
        EXPECT_EQ(lines[0].numbers[0], lines[0].numbers[2]);
        EXPECT_EQ(lines[0].numbers[1], lines[0].numbers[3]);
        std::multiset<std::vector<int>> drawn;
        for (size_t k = 1; k < lines.size(); ++k) {
            drawn.insert(lines[k].numbers);
        }
        std::multiset<std::vector<int>> grid;
        for (int i = 0; i <= c.u; ++i) {
            for (int j = 0; j <= c.v; ++j) {
                pixel here = domepixel(extended(i) / c.u, extended(j) / c.v);
                if (i < c.u) {
                    pixel right = domepixel(extended(i + 1) / c.u, extended(j) / c.v);
                    grid.insert({right.x, right.y, here.x, here.y});
                }
                // The edge u = uend runs towards larger v, every other edge towards the
                // corner being visited.
                if (j < c.v && i == c.u) {
                    pixel up = domepixel(1, extended(j + 1) / c.v);
                    grid.insert({here.x, here.y, up.x, up.y});
                } else if (j < c.v) {
                    pixel up = domepixel(extended(i) / c.u, extended(j + 1) / c.v);
                    grid.insert({up.x, up.y, here.x, here.y});
                }
            }
        }
        EXPECT_TRUE(drawn == grid);
    }
}

// A step or spacing that cannot advance the parameter ends its loop after the first sample
// instead of hanging: zero or negative. No lines at all give an infinite spacing, which ends
// the loops by itself.
TEST_F(PlotRenderers, StepsThatCannotAdvanceEndTheLoops) {
    const extended step = extended(0.09);
    const struct {
        extended ulines, vlines, curvestep;
    } cases[] = {{35, 35, 0}, {35, 35, -step}, {-35, 35, step}, {35, -35, step}, {0, 0, step}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.curvestep));
        ulines() = c.ulines;
        vlines() = c.vlines;
        curvestep() = c.curvestep;
        size_t dots = calls("putpixel").size();
        size_t lines = calls("line").size();
        dotsurface(domex, domey, domez, 0, 1, 0, 1);
        shadesurface(domex, domey, domez, 0, 1, 0, 1, 14, 1, 0);
        cellsurface(domex, domey, domez, 0, 1, 0, 1);
        EXPECT_LE(calls("putpixel").size() - dots, 888u + 864u);
        EXPECT_LE(calls("line").size() - lines, 2521u);
    }
}

// power answers the exponents 0 and 1 without the library; on every base the renderers give
// the Bernstein basis (each parameter within [0, 1] and its complement, on the viewer's grid
// and on bezierplot's default and finer ones) its answer has the bits of the library's pow.
double (*volatile librarypow)(double, double) = std::pow;

TEST_F(PlotRenderers, PowerWithoutTheLibraryGivesPowsBitsOnEveryGridsBases) {
    const struct {
        int ulines, vlines;
        double curvestep;
    } grids[] = {{35, 35, 0.09},  {7, 3, 0.09},  {3, 1000, 0.09}, {1000, 2, 0.09},
                 {35, 35, 0.001}, {10, 10, 0.3}, {70, 35, 0.01}};
    std::set<uint64_t> bases;
    for (const auto& grid : grids) {
        ulines() = grid.ulines;
        vlines() = grid.vlines;
        curvestep() = extended(grid.curvestep);
        samples.clear();
        meshsurface(recordedx, recordedy, recordedz, 0, 1, 0, 1);
        dotsurface(recordedx, recordedy, recordedz, 0, 1, 0, 1);
        cellsurface(recordedx, recordedy, recordedz, 0, 1, 0, 1);
        if (grid.curvestep >= 0.01) {
            shadesurface(recordedx, recordedy, recordedz, 0, 1, 0, 1, 14, 1, 0);
        }
        for (const sample& s : samples) {
            for (extended t : {s.u, s.v}) {
                if (t >= 0 && t <= 1) {
                    for (double base : {double(t), double(1 - t)}) {
                        uint64_t bits = 0;
                        std::memcpy(&bits, &base, sizeof bits);
                        bases.insert(bits);
                    }
                }
            }
        }
    }
    ASSERT_GT(bases.size(), 2000u);
    size_t differing = 0;
    for (uint64_t bits : bases) {
        double base = 0;
        std::memcpy(&base, &bits, sizeof base);
        for (int exponent = 0; exponent <= 2; exponent++) {
            const extended expected = extended(librarypow(base, exponent));
            const extendedbits a = bitsofextended(power(extended(base), exponent));
            const extendedbits b = bitsofextended(expected);
            if (a.significand != b.significand || a.signexponent != b.signexponent) {
                differing++;
                ADD_FAILURE() << "power(" << base << ", " << exponent << ")";
            }
        }
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace plotrenderers
