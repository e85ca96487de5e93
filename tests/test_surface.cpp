#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "surface/decimal.h"
#include "surface/extended.h"
#include "surface/netfile.h"
#include "surface/surface.h"
#include "tests/extendedtesting.h"
#include "tests/startstate.h"

namespace {

// The viewer's start net: P[i][j] = (5(i - 1), 5(j - 1), 1), raised centre P[1][1].z = 11,
// degrees 2 and 2; every other point of the 10 x 10 net zero.
class StartNet : public ::testing::Test {
   protected:
    void SetUp() override { viewerstartnet(); }
};

// ---- binomial ----

TEST(Binomial, MatchesPascalsTriangleExactlyWithinTheNetsCapacity) {
    std::vector<std::vector<long>> pascal(10, std::vector<long>(10, 0));
    for (int n = 0; n < 10; n++) {
        pascal[n][0] = 1;
        for (int k = 1; k <= n; k++) {
            pascal[n][k] = pascal[n - 1][k - 1] + (k <= n - 1 ? pascal[n - 1][k] : 0);
        }
    }
    for (int16_t n = 0; n < 10; n++) {
        for (int16_t k = 0; k <= n; k++) {
            EXPECT_EQ(binomial(n, k), extended(int32_t(pascal[n][k])))
                << "C(" << n << ", " << k << ")";
        }
    }
}

TEST(Binomial, WorkedValuesAndArgumentsOutsideTheTriangle) {
    struct Case {
        int16_t n, k;
        extended expected;
    };
    const Case cases[] = {
        {2, 0, 1}, {2, 1, 2},  {2, 2, 1},  {9, 4, 126}, {9, 5, 126}, {0, 0, 1},
        {2, 3, 0}, {-1, 0, 0}, {2, -1, 0}, {-3, -1, 0}, {0, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(binomial(c.n, c.k), c.expected) << "C(" << c.n << ", " << c.k << ")";
    }
}

// ---- power ----

TEST(Power, GivesExactlyOneOnlyWhenBaseAndExponentAreBothBelowZeroeps) {
    struct Case {
        extended x, y, expected;
    };
    const Case cases[] = {
        {0, 0, 1},
        {extended(0.0005), extended(0.0002), 1},
        {extended(0.0005), 0, 1},
        {extended(-0.0005), extended(-0.0009), 1},
        {0, 1, 0},
        {extended(0.0005), 2, extended(std::pow(0.0005, 2.0))},
        {extended(0.5), extended(0.0005), extended(std::pow(0.5, 0.0005))},
        {2, 10, 1024},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(power(c.x, c.y), c.expected)
            << "power(" << double(c.x) << ", " << double(c.y) << ")";
    }
    EXPECT_NE(power(extended(0.5), extended(0.0005)), 1);
}

// The threshold test is made on the double-rounded base: an extended value just below
// 0.001 that rounds to 0.001 is not "small", so it goes to pow.
TEST(Power, TestsTheBaseAfterRoundingToDouble) {
    extended justbelow = nextdown(zeroeps);
    ASSERT_LT(justbelow, zeroeps);
    ASSERT_EQ(double(justbelow), 0.001);
    EXPECT_EQ(power(justbelow, extended(0.0001)), extended(std::pow(0.001, 0.0001)));
    EXPECT_NE(power(justbelow, extended(0.0001)), 1);
}

// The library's pow, called through a pointer the compiler cannot see through, so that no
// call is folded or turned into a multiplication.
double (*volatile librarypow)(double, double) = std::pow;

bool samebits(extended a, extended b) {
    const extendedbits x = bitsofextended(a);
    const extendedbits y = bitsofextended(b);
    return x.significand == y.significand && x.signexponent == y.signexponent;
}

// The exponents 0 and 1 are answered without the library: the same bits as pow gives, for
// every kind of double a base can round to, the guard's small bases among them.
TEST(Power, ExponentsZeroAndOneGiveWhatPowGives) {
    const double quiet = std::numeric_limits<double>::quiet_NaN();
    uint64_t payloadbits = 0;
    std::memcpy(&payloadbits, &quiet, sizeof payloadbits);
    payloadbits |= 0x12345;
    double payload = 0;
    std::memcpy(&payload, &payloadbits, sizeof payload);
    const double bases[] = {0,
                            -0.0,
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            0.0005,
                            -0.0009,
                            0.001,
                            1.0 / 3,
                            0.5,
                            std::nextafter(1.0, 0.0),
                            1,
                            -1,
                            2,
                            -7.25,
                            1e300,
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            quiet,
                            -quiet,
                            payload,
                            -payload};
    for (double base : bases) {
        for (double exponent : {0.0, -0.0, 1.0}) {
            const extended expected = extended(librarypow(base, exponent));
            EXPECT_TRUE(samebits(power(extended(base), extended(exponent)), expected))
                << "power(" << base << ", " << exponent << ")";
        }
    }
    // Bases that round to those doubles only on their way to pow.
    const extended third = extended(1) / 3;
    EXPECT_TRUE(samebits(power(third, 1), extended(double(third))));
    EXPECT_FALSE(samebits(power(third, 1), third));
    EXPECT_TRUE(samebits(power(1 - third, 0), 1));
}

TEST(Power, ComputesInDoublePrecision) {
    extended third = extended(1) / 3;
    double rounded = double(third);
    EXPECT_EQ(power(third, 2), extended(std::pow(rounded, 2.0)));
    EXPECT_NE(power(third, 2), third * third);
}

// ---- bernstein ----

TEST(Bernstein, EndsOfTheParameterRange) {
    struct Case {
        int16_t i, n;
        extended t, expected;
    };
    const Case cases[] = {
        {0, 2, 0, 1}, {1, 2, 0, 0}, {2, 2, 0, 0}, {2, 2, 1, 1}, {0, 2, 1, 0},
        {1, 2, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}, {9, 9, 1, 1}, {0, 9, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bernstein(c.i, c.n, c.t), c.expected)
            << "B(" << c.i << ", " << c.n << ", " << double(c.t) << ")";
    }
}

TEST(Bernstein, InteriorValuesAndArgumentOrder) {
    // B(1, 2, t) = 2 t (1 - t); B(0, 2, t) = (1 - t)^2: index first, degree second.
    EXPECT_EQ(bernstein(1, 2, extended(0.5)), extended(0.5));
    EXPECT_EQ(bernstein(0, 2, extended(0.25)), extended(0.5625));
    EXPECT_EQ(bernstein(2, 2, extended(0.25)), extended(0.0625));
    EXPECT_EQ(bernstein(1, 3, extended(0.5)), extended(0.375));
    EXPECT_EQ(bernstein(3, 2, extended(0.5)), 0);
}

TEST(Bernstein, IsZeroOutsideTheUnitInterval) {
    const extended outside[] = {extended(-1e-9),     extended(1.0000001),  -1, 2,
                                nextup(extended(1)), nextdown(extended(0))};
    for (extended t : outside) {
        for (int16_t i = 0; i <= 2; i++) {
            EXPECT_EQ(bernstein(i, 2, t), 0) << "B(" << i << ", 2, " << double(t) << ")";
        }
    }
}

// ---- patch evaluators and the surface functions ----

TEST_F(StartNet, PassesThroughTheFourCornerPoints) {
    struct Corner {
        extended u, v;
        int i, j;
    };
    const Corner corners[] = {{0, 0, 0, 0}, {1, 0, 2, 0}, {0, 1, 0, 2}, {1, 1, 2, 2}};
    for (const Corner& c : corners) {
        const controlpoint& p = controlnet()[c.i][c.j];
        EXPECT_EQ(surfx(c.u, c.v), p.x) << "u " << double(c.u) << " v " << double(c.v);
        EXPECT_EQ(surfy(c.u, c.v), p.y) << "u " << double(c.u) << " v " << double(c.v);
        EXPECT_EQ(surfz(c.u, c.v), p.z) << "u " << double(c.u) << " v " << double(c.v);
    }
}

TEST_F(StartNet, FollowsTheClosedFormOfTheStartSurface) {
    const double params[] = {0, 0.09, 0.25, 0.5, 0.75, 0.99, 1};
    for (double pu : params) {
        for (double pv : params) {
            extended u = pu, v = pv;
            EXPECT_NEAR(double(surfx(u, v)), 5 * (2 * pu - 1), 1e-14) << pu << " " << pv;
            EXPECT_NEAR(double(surfy(u, v)), 5 * (2 * pv - 1), 1e-14) << pu << " " << pv;
            EXPECT_NEAR(double(surfz(u, v)), 1 + 40 * pu * (1 - pu) * pv * (1 - pv), 1e-14)
                << pu << " " << pv;
        }
    }
}

TEST_F(StartNet, WorkedPoints) {
    EXPECT_EQ(surfz(extended(0.5), extended(0.5)), extended(3.5));
    EXPECT_EQ(surfx(0, 0), -5);
    EXPECT_EQ(surfx(extended(0.25), extended(0.75)), extended(-2.5));
    EXPECT_EQ(surfy(extended(0.25), extended(0.75)), extended(2.5));
    EXPECT_EQ(surfz(extended(0.25), extended(0.75)), extended(2.40625));
    for (double v : {0.0, 0.1, 0.5, 0.77, 1.0}) {
        EXPECT_NEAR(double(surfz(0, extended(v))), 1, 1e-17) << "v " << v;
    }
}

// The surface functions read the net at every call, so an edit shows in the next one.
TEST_F(StartNet, RaisingTheCentrePointShowsAtOnce) {
    extended before = surfz(extended(0.5), extended(0.5));
    controlnet()[1][1].z = controlnet()[1][1].z + 1;
    EXPECT_EQ(surfz(extended(0.5), extended(0.5)) - before, extended(0.25));
    controlnet()[1][1].z = controlnet()[1][1].z - 2;
    EXPECT_EQ(surfz(extended(0.5), extended(0.5)) - before, extended(-0.25));
}

TEST_F(StartNet, CollapsesToTheOriginOutsideTheUnitSquare) {
    struct Point {
        double u, v;
    };
    const Point outside[] = {{-1e-9, 0.5},     {1.0000001, 0.5}, {0.5, -1e-9},
                             {0.5, 1.0000001}, {-1, -1},         {2, 0}};
    for (const Point& p : outside) {
        EXPECT_EQ(surfx(p.u, p.v), 0) << p.u << " " << p.v;
        EXPECT_EQ(surfy(p.u, p.v), 0) << p.u << " " << p.v;
        EXPECT_EQ(surfz(p.u, p.v), 0) << p.u << " " << p.v;
    }
}

TEST_F(StartNet, DegreesSelectThePointsInUse) {
    // Points beyond the degrees are never read.
    controlnet()[3][0] = controlpoint{1000, 1000, 1000};
    controlnet()[0][3] = controlpoint{1000, 1000, 1000};
    EXPECT_EQ(surfz(extended(0.5), extended(0.5)), extended(3.5));
    // Degree 1 in both directions: the bilinear patch of P[0..1][0..1].
    degreeu() = 1;
    degreev() = 1;
    EXPECT_EQ(surfx(extended(0.5), extended(0.5)), extended(-2.5));
    EXPECT_EQ(surfz(extended(0.5), extended(0.5)), extended(3.5));
    EXPECT_EQ(surfz(1, 1), 11);
}

TEST(Patch, EvaluatesTheNetItIsGivenAtFullCapacity) {
    static controlnettype net;
    for (int i = 0; i < netsize; i++) {
        for (int j = 0; j < netsize; j++) {
            net[i][j] = controlpoint{1, extended(i), extended(j)};
        }
    }
    // The Bernstein basis sums to one, and a linear coordinate is reproduced: with x_i = i
    // the patch is m u.
    for (double u : {0.0, 0.3, 0.5, 1.0}) {
        EXPECT_NEAR(double(patchx(net, 9, 9, u, 0.7)), 1, 1e-15) << u;
        EXPECT_NEAR(double(patchy(net, 9, 9, u, 0.7)), 9 * u, 1e-14) << u;
        EXPECT_NEAR(double(patchz(net, 9, 9, u, 0.7)), 9 * 0.7, 1e-14) << u;
    }
    EXPECT_EQ(patchy(net, 9, 9, 1, 1), 9);
    EXPECT_EQ(patchz(net, 9, 9, 0, 1), 9);
}

// Degrees beyond the net's capacity break the callers' contract; the evaluation still keeps
// to the net instead of reading the memory after it.
TEST(Patch, DegreesBeyondTheCapacityStayInsideTheNet) {
    static controlnettype nets[2];
    for (int k = 0; k < 2; k++) {
        for (int i = 0; i < netsize; i++) {
            for (int j = 0; j < netsize; j++) {
                extended value = k == 0 ? 1 : extended(1e300);
                nets[k][i][j] = controlpoint{value, value, value};
            }
        }
    }
    extended x = patchx(nets[0], 12, 11, extended(0.5), extended(0.5));
    EXPECT_TRUE(finiteextended(x));
    EXPECT_GT(x, 0);
    EXPECT_LE(x, 1);
}

// ---- surface normal ----

TEST_F(StartNet, NormalAtInteriorPoints) {
    struct Case {
        double u, v;
        extended nx, ny, nz;
    };
    const Case cases[] = {
        {0.5, 0.5, 0, 0, 100},
        {0.25, 0.5, -50, 0, 100},
        {0.25, 0.75, -37.5, 37.5, 100},
        {0.75, 0.25, 37.5, -37.5, 100},
    };
    for (const Case& c : cases) {
        extended nx = -1, ny = -1, nz = -1;
        EXPECT_EQ(surfnormal(&nx, &ny, &nz, surfx, surfy, surfz, c.u, c.v), 1);
        EXPECT_NEAR(double(nx), double(c.nx), 1e-4) << c.u << " " << c.v;
        EXPECT_NEAR(double(ny), double(c.ny), 1e-4) << c.u << " " << c.v;
        EXPECT_NEAR(double(nz), double(c.nz), 1e-4) << c.u << " " << c.v;
    }
}

// On the edge one sample of a pair lies outside the square, where the patch is the origin;
// the jump dominates and the normal points down.
TEST_F(StartNet, NormalOnTheEdgeMeasuresTheJumpToTheOrigin) {
    struct Case {
        double u, v, nx, ny, nz;
    };
    const Case cases[] = {
        {0, 0.5, -5.00005e6, 0, -2.499995e7},
        {1, 0.5, 5.00005e6, 0, -2.499995e7},
        {0.5, 0, 0, -5.00005e6, -2.499995e7},
    };
    for (const Case& c : cases) {
        extended nx, ny, nz;
        EXPECT_EQ(surfnormal(&nx, &ny, &nz, surfx, surfy, surfz, c.u, c.v), 1);
        EXPECT_NEAR(double(nx), c.nx, 1e-6 * 2.5e7) << c.u << " " << c.v;
        EXPECT_NEAR(double(ny), c.ny, 1e-6 * 2.5e7) << c.u << " " << c.v;
        EXPECT_NEAR(double(nz), c.nz, 1e-6 * 2.5e7) << c.u << " " << c.v;
        EXPECT_LT(nz, 0);
    }
}

extended zero(extended, extended) {
    return 0;
}
extended seven(extended, extended) {
    return 7;
}
extended alongu(extended u, extended) {
    return u;
}
extended alongv(extended, extended v) {
    return v;
}
// Rises by exactly the step over one step of v: at (0, 0) the normal is (0, 0, h).
extended stepv(extended, extended v) {
    return normalstep * v;
}
extended shortstepv(extended, extended v) {
    return normalstep * extended(0.999) * v;
}

TEST(SurfaceNormal, DegenerateSurfacesGiveZeroAndResultZero) {
    extended nx = -1, ny = -1, nz = -1;
    EXPECT_EQ(surfnormal(&nx, &ny, &nz, seven, zero, seven, extended(0.5), extended(0.5)), 0);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 0);
    EXPECT_EQ(nz, 0);
    // Parallel derivatives (a curve, not a surface): zero normal, result 0.
    nx = ny = nz = -1;
    EXPECT_EQ(surfnormal(&nx, &ny, &nz, alongu, alongu, zero, extended(0.5), extended(0.5)), 0);
    EXPECT_EQ(nz, 0);
}

TEST(SurfaceNormal, FollowsTheRightHandRuleFromUToV) {
    extended nx, ny, nz;
    EXPECT_EQ(surfnormal(&nx, &ny, &nz, alongu, alongv, zero, extended(0.5), extended(0.5)), 1);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 0);
    EXPECT_NEAR(double(nz), 1, 1e-9);
    EXPECT_EQ(surfnormal(&nx, &ny, &nz, alongv, alongu, zero, extended(0.5), extended(0.5)), 1);
    EXPECT_NEAR(double(nz), -1, 1e-9);
}

// The result compares the length with the same step: length exactly h counts as a normal.
TEST(SurfaceNormal, LengthOfExactlyTheStepGivesOne) {
    extended nx, ny, nz;
    EXPECT_EQ(surfnormal(&nx, &ny, &nz, alongu, stepv, zero, 0, 0), 1);
    EXPECT_EQ(nz, normalstep);
    EXPECT_EQ(surfnormal(&nx, &ny, &nz, alongu, shortstepv, zero, 0, 0), 0);
    EXPECT_LT(nz, normalstep);
    EXPECT_GT(nz, 0);
}

std::vector<std::string> calls;
void record(const char* name, extended u, extended v) {
    calls.push_back(std::string(name) + " " + std::to_string(std::lround(double(u * 10000000))) +
                    " " + std::to_string(std::lround(double(v * 10000000))));
}
extended recordx(extended u, extended v) {
    record("x", u, v);
    return 0;
}
extended recordy(extended u, extended v) {
    record("y", u, v);
    return 0;
}
extended recordz(extended u, extended v) {
    record("z", u, v);
    return 0;
}

// Twelve samples, the u pairs of x, y, z first, then the v pairs, each + h before - h.
TEST(SurfaceNormal, SamplesTwelveTimesInOrder) {
    calls.clear();
    extended nx, ny, nz;
    surfnormal(&nx, &ny, &nz, recordx, recordy, recordz, extended(0.5), extended(0.25));
    const std::vector<std::string> expected = {
        "x 5000010 2500000", "x 4999990 2500000", "y 5000010 2500000", "y 4999990 2500000",
        "z 5000010 2500000", "z 4999990 2500000", "x 5000000 2500010", "x 5000000 2499990",
        "y 5000000 2500010", "y 5000000 2499990", "z 5000000 2500010", "z 5000000 2499990",
    };
    EXPECT_EQ(calls, expected);
}

// ---- the x87's precision ----

#if BEZIER_HARDWARE_EXTENDED_AVAILABLE && (defined(__x86_64__) || defined(__i386__))
// Windows starts a thread with the x87 at 53-bit precision (wine at 64): the programs set 64
// bits in every thread that computes, after which a sum keeps all 64 bits of its significand.
unsigned short x87controlword() {
    unsigned short word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

TEST(Precision, AThreadComputesInSixtyFourBitsOnceSet) {
    unsigned short found = 0, set = 0;
    bool at53 = true, ready = false;
    long double sum53 = 0, sum = 0;
    std::thread worker([&] {
        found = x87controlword();
        const unsigned short double53 = 0x027F;  // as a Windows thread starts
        __asm__ volatile("fldcw %0" : : "m"(double53));
        volatile long double one = 1, smallest = 0x1p-63L;
        sum53 = one + smallest;
        at53 = useextendedprecision();
        set = x87controlword();
        sum = one + smallest;
    });
    worker.join();
    std::printf("a new thread's x87 control word: %04x\n", found);
    EXPECT_EQ(sum53, 1.0L);           // what 53 bits make of it, which the check sees
    EXPECT_TRUE(at53);                // set to 64 bits again by the call
    EXPECT_EQ(set & 0x0F3F, 0x033F);  // 64-bit precision, nearest, every exception masked
    EXPECT_NE(sum, 1.0L);
    ready = useextendedprecision();
    EXPECT_TRUE(ready);
}
#endif

// The report prints NaN and the infinities its own way, the same on every C library.
TEST(Precision, ReportPrintsNonFiniteValuesAlike) {
    EXPECT_EQ(fixedoneplace(-extended(NAN)), " -nan");
    EXPECT_EQ(fixedoneplace(extended(NAN)), "  nan");
    EXPECT_EQ(fixedoneplace(-extended(INFINITY)), " -inf");
    EXPECT_EQ(fixedoneplace(extended(INFINITY)), "  inf");
}

}  // namespace

// ---- decimals and the net file ----

namespace {

struct decimalcase {
    const char* text;
    uint16_t signexponent;
    uint64_t significand;
};

// Bits worked out by hand: exact values, the nearest value of a decimal that has none, and
// the two ways a tie goes (to the even significand).
const decimalcase decimalcases[] = {
    {.text = "0.0", .signexponent = 0x0000, .significand = 0},
    {.text = "-0.0", .signexponent = 0x8000, .significand = 0},
    {.text = "1", .signexponent = 0x3FFF, .significand = 0x8000000000000000},
    {.text = "11.0", .signexponent = 0x4002, .significand = 0xB000000000000000},
    {.text = "-12.5", .signexponent = 0xC002, .significand = 0xC800000000000000},
    {.text = "+5.000", .signexponent = 0x4001, .significand = 0xA000000000000000},
    {.text = "0.1", .signexponent = 0x3FFB, .significand = 0xCCCCCCCCCCCCCCCD},
    {.text = "-0.3", .signexponent = 0xBFFD, .significand = 0x9999999999999999 + 1},
    {.text = "18446744073709551617", .signexponent = 0x403F, .significand = 0x8000000000000000},
    {.text = "18446744073709551619", .signexponent = 0x403F, .significand = 0x8000000000000002},
    {.text = "18446744073709551618.0000000000000000000001",
     .signexponent = 0x403F,
     .significand = 0x8000000000000001},
    {.text = "0000000000000000000000000000003.5",
     .signexponent = 0x4000,
     .significand = 0xE000000000000000},
};

}  // namespace

TEST(Decimal, ReadsToTheNearestExtendedValueTiesToEven) {
    for (const decimalcase& c : decimalcases) {
        SCOPED_TRACE(c.text);
        extended value = 7;
        ASSERT_TRUE(extendedfromdecimal(c.text, &value));
        extendedbits bits = bitsofextended(value);
        EXPECT_EQ(bits.signexponent, c.signexponent);
        EXPECT_EQ(bits.significand, c.significand);
    }
}

TEST(Decimal, RefusesWhatTheReportDoesNotWriteAndWhatIsPastTheRange) {
    std::string huge = "2" + std::string(4932, '0');  // past the largest value, 1.19 10^4932
    std::string longest = std::string(6001, '1');
    for (std::string text : {"", "-", "+", ".5", "5.", "1e3", "abc", "1.2.3", "0x10", " 1", "1 ",
                             "--1", "1,5", "inf", "nan"}) {
        extended value = 7;
        EXPECT_FALSE(extendedfromdecimal(text, &value)) << text;
        EXPECT_EQ(value, 7) << text;
    }
    extended value = 7;
    EXPECT_FALSE(extendedfromdecimal(huge, &value));
    EXPECT_FALSE(extendedfromdecimal(longest, &value));
    // 10^4932, below the largest value, is still read.
    ASSERT_TRUE(extendedfromdecimal("1" + std::string(4932, '0'), &value));
    EXPECT_EQ(bitsofextended(value).signexponent, 0x7FFE);
    // Below the smallest normal value: gradual underflow, to the nearest multiple of 2^-16445.
    ASSERT_TRUE(extendedfromdecimal("0." + std::string(4950, '0') + "4", &value));
    EXPECT_EQ(bitsofextended(value).signexponent, 0);
    EXPECT_EQ(bitsofextended(value).significand, 1u);  // 4e-4951 is nearest 2^-16445
}

#if defined(BEZIER_HARDWARE_EXTENDED_AVAILABLE) && defined(__GLIBC__)
// glibc's strtold rounds correctly to the x87 format: random decimals of every length and
// magnitude read to the same bits.
TEST(Decimal, AgreesWithTheCLibrarysCorrectlyRoundedReading) {
    uint64_t state = 0x9E3779B97F4A7C15;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int k = 0; k < 20000; k++) {
        std::string text = next() % 2 ? "-" : "";
        size_t whole = 1 + next() % 30, places = next() % 25;
        for (size_t d = 0; d < whole; d++) {
            text += char('0' + next() % 10);
        }
        if (places > 0) {
            text += '.';
            for (size_t d = 0; d < places; d++) {
                text += char('0' + next() % 10);
            }
        }
        extended value = 0;
        ASSERT_TRUE(extendedfromdecimal(text, &value)) << text;
        long double expected = std::strtold(text.c_str(), nullptr);
        extendedbits a = bitsofextended(value), b = bitsofhardware(expected);
        ASSERT_EQ(a.signexponent, b.signexponent) << text;
        ASSERT_EQ(a.significand, b.significand) << text;
    }
}
#endif

namespace {

// The closing report as the viewer prints it, of the given net.
std::string reportof(const controlnettype& net) {
    std::string text = "\n\nOs ultimos pontos de controle mostrados sao:\n";
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            text += "\n    P[" + std::to_string(i) + "][" + std::to_string(j) + "] = (" +
                    fixedoneplace(net[i][j].x) + ", " + fixedoneplace(net[i][j].y) + ", " +
                    fixedoneplace(net[i][j].z) + ")";
        }
    }
    return text + "\n\n";
}

bool samenet(const controlnettype& a, const controlnettype& b) {
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            for (extended controlpoint::*c :
                 {&controlpoint::x, &controlpoint::y, &controlpoint::z}) {
                extendedbits x = bitsofextended(a[i][j].*c), y = bitsofextended(b[i][j].*c);
                if (x.signexponent != y.signexponent || x.significand != y.significand) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

TEST_F(StartNet, TheReportReadsBackAsTheNetInAnyLayout) {
    controlnettype& start = controlnet();
    start[2][0].x = extended(-7.5);
    start[0][2].z = -3;
    std::string report = reportof(start);
    std::string lines[9];
    for (int k = 0; k < 9; k++) {
        size_t at = report.find("    P[" + std::to_string(k / 3) + "][" + std::to_string(k % 3));
        lines[k] = report.substr(at, report.find('\n', at) - at);
    }
    std::string reversed, bare = "", crlf = "";
    for (int k = 8; k >= 0; k--) {
        reversed += lines[k] + "\n";
    }
    for (int k = 0; k < 9; k++) {
        bare += lines[k].substr(4) + (k < 8 ? "\n" : "");
        crlf += "\t" + lines[k] + "  \r\n";
    }
    std::string withhelp = "\n\n*** ESBO\x80O ...\n  F1: mostra eixos\n" + report;
    for (const std::string& text : {report, reversed, bare, crlf, withhelp}) {
        controlnettype net = {};
        netproblem problem;
        ASSERT_TRUE(readnet(text, &net, &problem)) << problem.what << "\n" << text;
        EXPECT_TRUE(samenet(net, start)) << text;
    }
}

TEST(NetFile, ATextThatDoesNotGiveTheNineNamesTheLineAndWhatIsWrong) {
    controlnettype start = {};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            start[i][j] = controlpoint{extended(5 * (i - 1)), extended(5 * (j - 1)), 1};
        }
    }
    start[1][1].z = 11;
    std::string good = reportof(start);  // P[0][0] on line 5, P[2][2] on line 13
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        return text.replace(text.find(from), from.size(), to);
    };
    struct badcase {
        std::string text;
        size_t line;
        const char* said;
    };
    const badcase cases[] = {
        {.text = replaced("    P[1][1]", "    P[1][0]"),
         .line = 9,
         .said = "second time (first on line 8)"},
        {.text = replaced("    P[2][2] = (  5.0,   5.0,   1.0)", ""),
         .line = 0,
         .said = "P[2][2] is missing"},
        {.text = replaced("(  0.0,   0.0,  11.0)", "(  0.0, zero,  11.0)"),
         .line = 9,
         .said = "not 'zero'"},
        {.text = replaced("(  5.0,   5.0,   1.0)", "(  5.0,   5."),
         .line = 13,
         .said = "cut short"},
        {.text = replaced("    P[0][0]", "    P[3][0]"),
         .line = 5,
         .said = "i and j go from 0 to 2"},
        {.text = replaced("1.0)\n    P[0][1]", "1.0) and more\n    P[0][1]"),
         .line = 5,
         .said = "nothing after"},
        {.text = replaced("Os ultimos", std::string("Os\0ultimos", 10)),
         .line = 3,
         .said = "NUL byte"},
        {.text = std::string(100000, 'x'), .line = 0, .said = "P[0][0] is missing"},
        {.text = "", .line = 0, .said = "P[0][0] is missing"},
    };
    for (const badcase& c : cases) {
        controlnettype net = {};
        netproblem problem;
        EXPECT_FALSE(readnet(c.text, &net, &problem)) << c.text;
        EXPECT_EQ(problem.line, c.line) << c.text;
        EXPECT_NE(problem.what.find(c.said), std::string::npos) << problem.what << "\n" << c.text;
        EXPECT_TRUE(samenet(net, controlnettype{})) << "the net was changed: " << c.text;
    }
}
