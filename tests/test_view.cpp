#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/extendedtesting.h"
#include "tests/headlessscreen.h"
#include "view/view.h"

namespace {

extended dot(const vector3& a, const vector3& b) {
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

void expectnear(const vector3& actual, double x, double y, double z, double tolerance) {
    EXPECT_NEAR(double(actual.x), x, tolerance);
    EXPECT_NEAR(double(actual.y), y, tolerance);
    EXPECT_NEAR(double(actual.z), z, tolerance);
}

bool same(const vector3& a, const vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Every test starts from the view the viewer's own start-up computes, with its start scale
// and the centre of its 640 x 480 screen.
class StartView : public viewerstart {};

TEST_F(StartView, SetUpQuantities) {
    EXPECT_EQ(planenormal().x, 3);
    EXPECT_EQ(planenormal().y, 1);
    EXPECT_EQ(planenormal().z, extended(0.5));
    expectnear(viewdir(), 0.937043, 0.312348, 0.156174, 1e-6);
    const double l = std::sqrt(10.25);
    expectnear(eyepoint(), 10000 * 3 / l, 10000 * 1 / l, 10000 * 0.5 / l, 1e-9);
    expectnear(planeorigin(), 2000 * 3 / l, 2000 * 1 / l, 2000 * 0.5 / l, 1e-9);
    EXPECT_NEAR(double(planeconst()), -0.2 * 10000 * l, 1e-9);
    expectnear(screenup(), -0.148159, -0.0493865, 0.987730, 1e-6);
    expectnear(screenright(), -0.315800, 0.947400, 0, 1e-6);
}

TEST_F(StartView, ScreenAxesAreInThePlaneAndUpIsPerpendicularUnit) {
    const vector3& n = planenormal();
    const vector3& u = screenup();
    const vector3& r = screenright();
    EXPECT_NEAR(double(dot(u, u)), 1, 1e-15);
    EXPECT_NEAR(double(dot(n, u)), 0, 1e-15);
    EXPECT_NEAR(double(dot(n, r)), 0, 1e-15);
    EXPECT_NEAR(double(dot(u, r)), 0, 1e-15);
    EXPECT_NEAR(double(r.z), 0, 1e-15);
    // R is made perpendicular to U but not normalised again.
    EXPECT_NEAR(std::sqrt(double(dot(r, r))), 0.998648, 1e-6);
}

TEST_F(StartView, ProjectsTheWorkedPoints) {
    struct Case {
        extended x, y, z;
        double h, v, tolerance;
    };
    // The last point is known to six significant digits only.
    const Case cases[] = {
        {1, 0, 0, -0.252664, -0.118539, 1e-6},
        {0, 1, 0, 0.757944, -0.0395104, 1e-6},
        {0, 0, 1, 0, 0.790196, 1e-6},
        {-5, -5, 1, -2.52486, 1.57941, 5e-6},
    };
    for (const Case& c : cases) {
        extended h = 99, v = 99;
        project(c.x, c.y, c.z, &h, &v);
        EXPECT_NEAR(double(h), c.h, c.tolerance)
            << double(c.x) << " " << double(c.y) << " " << double(c.z);
        EXPECT_NEAR(double(v), c.v, c.tolerance)
            << double(c.x) << " " << double(c.y) << " " << double(c.z);
    }
    extended h = 99, v = 99;
    project(0, 0, 0, &h, &v);
    EXPECT_NEAR(double(h), 0, 1e-12);
    EXPECT_NEAR(double(v), 0, 1e-12);
}

// Near the origin the projection is nearly parallel: h = t (R.X), v = t (U.X) with
// t = (N.F + c) / (N.F - N.X), about 0.8.
TEST_F(StartView, IsTheCentralProjectionAlongTheScreenAxes) {
    const vector3 points[] = {{1, 2, 3}, {-5, 5, 11}, {5, -5, 1}, {100, -40, 7}, {0, 0, -9}};
    const vector3& n = planenormal();
    const vector3& f = eyepoint();
    for (const vector3& p : points) {
        extended t = (dot(n, f) + planeconst()) / (dot(n, f) - dot(n, p));
        extended h, v;
        project(p.x, p.y, p.z, &h, &v);
        EXPECT_NEAR(double(h), double(t * dot(screenright(), p)), 1e-12);
        EXPECT_NEAR(double(v), double(t * dot(screenup(), p)), 1e-12);
    }
    extended t = (dot(n, f) + planeconst()) / dot(n, f);
    EXPECT_NEAR(double(t), 0.8, 1e-15);
}

// The arrow keys change the plane normal between frames; project reads it afresh while the
// set-up quantities stay as they were.
TEST_F(StartView, ChangedPlaneNormalChangesTheProjectionOnly) {
    const vector3 up = screenup(), right = screenright(), eye = eyepoint();
    const vector3 origin = planeorigin();
    const extended c = planeconst();
    planenormal().x = 43;
    struct Case {
        extended x, y, z;
        double h, v;
    };
    const Case cases[] = {{1, 0, 0, -0.310863, -0.145843}, {0, 0, 1, 0, 0.972185}};
    for (const Case& k : cases) {
        extended h, v;
        project(k.x, k.y, k.z, &h, &v);
        EXPECT_NEAR(double(h), k.h, 1e-6);
        EXPECT_NEAR(double(v), k.v, 1e-6);
    }
    extended h, v;
    project(0, 0, 0, &h, &v);
    EXPECT_NEAR(double(h), 0, 1e-9);
    EXPECT_NEAR(double(v), 0, 1e-9);
    EXPECT_TRUE(same(screenup(), up));
    EXPECT_TRUE(same(screenright(), right));
    EXPECT_TRUE(same(eyepoint(), eye));
    EXPECT_TRUE(same(planeorigin(), origin));
    EXPECT_EQ(planeconst(), c);
}

TEST_F(StartView, ResetAndSetUpAgainGivesTheSameViewBitForBit) {
    const vector3 dir = viewdir(), up = screenup(), right = screenright(), eye = eyepoint();
    const vector3 origin = planeorigin();
    const extended c = planeconst();
    planenormal().x = 43;
    scale() = 85;
    resetview();
    EXPECT_EQ(viewdir().x, 3);
    EXPECT_EQ(viewdir().y, 1);
    EXPECT_EQ(viewdir().z, extended(0.5));
    EXPECT_EQ(scale(), 0);
    EXPECT_EQ(planenormal().x, 0);
    setupview();
    EXPECT_TRUE(same(viewdir(), dir));
    EXPECT_TRUE(same(screenup(), up));
    EXPECT_TRUE(same(screenright(), right));
    EXPECT_TRUE(same(eyepoint(), eye));
    EXPECT_TRUE(same(planeorigin(), origin));
    EXPECT_EQ(planeconst(), c);
    EXPECT_EQ(planenormal().x, 3);
}

// ---- pixel mapping ----

TEST_F(StartView, WorldPointLandsOnItsPixel) {
    extended h, v;
    project(-5, -5, 1, &h, &v);
    const pixel p = mappixel(h, v);
    EXPECT_EQ(p.x, 218);
    EXPECT_EQ(p.y, 175);
    const pixel centre = mappixel(0, 0);
    EXPECT_EQ(centre.x, 319);
    EXPECT_EQ(centre.y, 239);
}

// Rows grow downwards, so a positive v moves up; the scale multiplies before the centre is
// applied.
TEST_F(StartView, ScreenPositionsFromViewPlaneCoordinates) {
    EXPECT_EQ(screenx(1), 359);
    EXPECT_EQ(screeny(1), 199);
    EXPECT_EQ(screenx(extended(-0.25)), 309);
    EXPECT_EQ(screeny(extended(-0.25)), 249);
    scale() = 45;
    EXPECT_EQ(screenx(2), 409);
    EXPECT_EQ(screeny(2), 149);
}

// Truncation toward zero: a position between -1 and 1 is column 0, not -1.
TEST_F(StartView, TruncatesTowardZeroNearColumnZero) {
    struct Case {
        extended h;  // view-plane h that lands at the given unrounded column
        int16_t column;
    };
    const Case cases[] = {
        {(extended(-0.9) - 319) / 40, 0},   {(extended(-0.01) - 319) / 40, 0},
        {(extended(0.99) - 319) / 40, 0},   {(extended(-1) - 319) / 40, -1},
        {(extended(-1.75) - 319) / 40, -1}, {(extended(1.5) - 319) / 40, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mappixel(c.h, 0).x, c.column) << double(screenx(c.h));
    }
    // The same rule for rows: centery - v * scale just below zero is row 0.
    EXPECT_EQ(mappixel(0, (239 + extended(0.5)) / 40).y, 0);
    EXPECT_EQ(mappixel(0, (239 + extended(1.5)) / 40).y, -1);
}

// Coordinates keep the low 16 bits of the truncated value, whatever its size.
TEST(PixelCoordinate, WrapsModulo65536) {
    const extended two62 = twotothe(62);
    const extended two70 = twotothe(70);
    struct Case {
        extended value;
        int16_t expected;
    };
    const Case cases[] = {
        {0, 0},
        {extended(-0.5), 0},
        {extended(5.99), 5},
        {extended(-5.99), -5},
        {32767, 32767},
        {extended(32767.99), 32767},
        {32768, -32768},
        {-32768, -32768},
        {-32769, 32767},
        {65535, -1},
        {65536, 0},
        {65536 + 5, 5},
        {-65536 - 5, -5},
        {extended(65536 * 3 + 100) + extended(0.75), 100},
        {two62 + 3, 3},
        {-two62 - 3, -3},
        {two70 + 65536 * 7, 0},
        {extended(1e30), 0},  // the double nearest 1e30 is a multiple of 2^47
        {-extended(1e30), 0},
        {largestextended(), 0},
        {-largestextended(), 0},
        {smallestsubnormal(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixelcoordinate(c.value), c.expected) << c.value;
    }
}

TEST(PixelCoordinate, LargeValuesKeepTheirLowBits) {
    // 2^40 + 2^15 + 9: the low 16 bits are 0x8009, a negative coordinate; its negation
    // leaves 65536 - 32777 = 32759.
    extended value = twotothe(40) + 32768 + 9;
    EXPECT_EQ(pixelcoordinate(value), -32768 + 9);
    EXPECT_EQ(pixelcoordinate(-value), 32759);
}

// A non-finite position (only a point on the eye's own plane gives one) goes to the one
// fixed coordinate -32768, far off every screen.
TEST(PixelCoordinate, NonFiniteValuesGoFarOffTheScreen) {
    const extended nonfinite[] = {infiniteextended(), -infiniteextended(), quietnan()};
    for (extended value : nonfinite) {
        EXPECT_EQ(pixelcoordinate(value), -32768) << value;
    }
}

TEST_F(StartView, HugeViewPlaneCoordinatesMapWithoutOverflow) {
    // 40 * 10^6 + 319 = 610 * 65536 + 23359; 239 + 40 * 10^6 = 610 * 65536 + 23279.
    const pixel far = mappixel(1e6, -1e6);
    EXPECT_EQ(far.x, 23359);
    EXPECT_EQ(far.y, 23279);
    // A product beyond the extended range is infinite and maps to the fixed coordinate.
    scale() = largestextended();
    const pixel overflowed = mappixel(2, 2);
    EXPECT_EQ(overflowed.x, -32768);
    EXPECT_EQ(overflowed.y, -32768);
}

}  // namespace
