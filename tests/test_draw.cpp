#include <gtest/gtest.h>

#include <cstdio>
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

// The viewer's drawing: the wireframe and the overlays (axes, markers, numbers).

// ===== Shared: a headless screen whose calls are recorded through the device trace =====

// The viewer's start on the VGA screen; the calls are recorded from beginrecording() on, so
// that what a test sets up beforehand stays out of the record.
class recordingscreen : public viewerstart {
   protected:
    void SetUp() override {
        viewerstart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        scratch = openscratchfile("test_draw");
        tracefile = scratch.file;
        ASSERT_NE(tracefile, nullptr) << scratch.path;
    }
    void beginrecording() { devicetrace(tracefile); }
    void TearDown() override {
        devicetrace(nullptr);
        closescratchfile(&scratch);
    }
    std::vector<tracecall> recorded() {
        devicetrace(nullptr);
        std::fflush(tracefile);
        return readdrawingcalls(tracefile);
    }
    scratchfile scratch;
    FILE* tracefile = nullptr;
};

static pixel worldpixel(extended x, extended y, extended z) {
    extended h, v;
    project(x, y, z, &h, &v);
    return mappixel(h, v);
}

static std::vector<int> numbers(pixel a, pixel b) {
    return {a.x, a.y, b.x, b.y};
}

// ===== Wireframe (meshsurface) =====

// A flat patch over the same square as the viewer's start net; every evaluation is recorded
// with its coordinate and parameters.
struct evaluation {
    char coordinate;
    extended u, v;
};
static std::vector<evaluation> evaluations;

static extended recordx(extended u, extended v) {
    evaluations.push_back({'x', u, v});
    return 10 * u - 5;
}
static extended recordy(extended u, extended v) {
    evaluations.push_back({'y', u, v});
    return 10 * v - 5;
}
static extended recordz(extended u, extended v) {
    evaluations.push_back({'z', u, v});
    return 1;
}

struct sample {
    extended u, v;
};

class meshsurfacetest : public recordingscreen {
   protected:
    void SetUp() override {
        recordingscreen::SetUp();
        evaluations.clear();
    }
    // Draws over the unit square; the samples, checked to be evaluated x, y, z in turn.
    std::vector<sample> drawunitsquare() {
        beginrecording();
        meshsurface(recordx, recordy, recordz, 0, 1, 0, 1);
        return samplesof(evaluations);
    }
    static std::vector<sample> samplesof(const std::vector<evaluation>& calls) {
        std::vector<sample> samples;
        EXPECT_EQ(calls.size() % 3, 0u);
        for (size_t i = 0; i + 2 < calls.size(); i += 3) {
            EXPECT_EQ(calls[i].coordinate, 'x');
            EXPECT_EQ(calls[i + 1].coordinate, 'y');
            EXPECT_EQ(calls[i + 2].coordinate, 'z');
            for (size_t k = 1; k <= 2; k++) {
                EXPECT_EQ(calls[i + k].u, calls[i].u);
                EXPECT_EQ(calls[i + k].v, calls[i].v);
            }
            samples.push_back({calls[i].u, calls[i].v});
        }
        return samples;
    }
};

// The parameters along a curve and the curve positions, accumulated as the wireframe does:
// start, the repeated start, every step not past the end, then the end itself.
static std::vector<extended> curveparameters(extended step) {
    std::vector<extended> values = {0};
    for (extended t = 0; t <= 1; t = t + step) {
        values.push_back(t);
    }
    values.push_back(1);
    return values;
}

static std::vector<extended> curvepositions(extended count) {
    std::vector<extended> positions;
    const extended spacing = 1 / count;
    extended position = 0;
    for (int k = 0; k <= count; k++) {
        positions.push_back(position);
        position = position + spacing;
    }
    return positions;
}

TEST_F(meshsurfacetest, ViewerFrameSamplesEveryCurveAtAccumulatedParameters) {
    const std::vector<sample> samples = drawunitsquare();
    const std::vector<extended> along = curveparameters(extended(0.09));
    const std::vector<extended> positions = curvepositions(35);
    ASSERT_EQ(along.size(), 14u);
    ASSERT_EQ(samples.size(), 72u * 14u);
    for (size_t curve = 0; curve < 72; curve++) {
        const bool constantv = curve < 36;
        const extended position = positions[curve % 36];
        for (size_t k = 0; k < 14; k++) {
            const sample& s = samples[curve * 14 + k];
            EXPECT_EQ(constantv ? s.v : s.u, position) << "curve " << curve << " sample " << k;
            EXPECT_EQ(constantv ? s.u : s.v, along[k]) << "curve " << curve << " sample " << k;
        }
    }
    EXPECT_NEAR(static_cast<double>(along[12]), 0.99, 1e-15);  // the last step short of 1
}

TEST_F(meshsurfacetest, EveryCurveIsThirteenLinesFromNewSampleBackToPrevious) {
    const std::vector<sample> samples = drawunitsquare();
    const std::vector<tracecall> calls = recorded();
    ASSERT_EQ(calls.size(), 936u);
    ASSERT_EQ(samples.size(), 72u * 14u);
    for (size_t curve = 0; curve < 72; curve++) {
        for (size_t k = 0; k < 13; k++) {
            const sample& previous = samples[curve * 14 + k];
            const sample& next = samples[curve * 14 + k + 1];
            const tracecall& call = calls[curve * 13 + k];
            ASSERT_EQ(call.name, "line");
            EXPECT_EQ(call.numbers,
                      numbers(worldpixel(10 * next.u - 5, 10 * next.v - 5, 1),
                              worldpixel(10 * previous.u - 5, 10 * previous.v - 5, 1)))
                << "curve " << curve << " line " << k;
        }
        // The first line is the start pixel alone; the last ends exactly at parameter 1.
        const std::vector<int>& first = calls[curve * 13].numbers;
        EXPECT_EQ(first[0], first[2]);
        EXPECT_EQ(first[1], first[3]);
        const sample& last = samples[curve * 14 + 13];
        EXPECT_EQ(curve < 36 ? last.u : last.v, 1);
    }
}

struct stepcase {
    double step;
    std::vector<double> along;  // one curve's samples, the repeated start included
    bool closingzerolength;
};

static void PrintTo(const stepcase& c, std::ostream* os) {
    *os << "curvestep " << c.step;
}

class meshstep : public meshsurfacetest, public ::testing::WithParamInterface<stepcase> {};

TEST_P(meshstep, CurvesCloseExactlyAtTheEnd) {
    curvestep() = GetParam().step;
    const std::vector<sample> samples = drawunitsquare();
    const std::vector<tracecall> calls = recorded();
    const size_t length = GetParam().along.size();
    ASSERT_EQ(samples.size(), 72 * length);
    ASSERT_EQ(calls.size(), 72 * (length - 1));
    for (size_t curve = 0; curve < 72; curve++) {
        for (size_t k = 0; k < length; k++) {
            const sample& s = samples[curve * length + k];
            EXPECT_EQ(curve < 36 ? s.u : s.v, extended(GetParam().along[k]));
        }
        const std::vector<int>& closing = calls[curve * (length - 1) + length - 2].numbers;
        EXPECT_EQ(closing[0] == closing[2] && closing[1] == closing[3],
                  GetParam().closingzerolength);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, meshstep,
                         ::testing::Values(stepcase{0.25, {0, 0, 0.25, 0.5, 0.75, 1, 1}, true},
                                           stepcase{2, {0, 0, 1}, false}));

// The positions of the curves of constant v; 35 intervals end just below 1, 10 just above.
class meshcurvecount : public meshsurfacetest, public ::testing::WithParamInterface<int> {};

TEST_P(meshcurvecount, FarCurveIsDrawnWhicheverSideRoundingLeavesIt) {
    const int intervals = GetParam();
    vlines() = intervals;
    const std::vector<sample> samples = drawunitsquare();
    const std::vector<extended> positions = curvepositions(intervals);
    ASSERT_EQ(samples.size(), (positions.size() + 36) * 14);
    for (size_t curve = 0; curve < positions.size(); curve++) {
        EXPECT_EQ(samples[curve * 14].v, positions[curve]);
    }
    EXPECT_NEAR(static_cast<double>(positions.back()), 1, 1e-15);
    EXPECT_EQ(samples[positions.size() * 14].u, 0);  // the curves of constant u follow
}

INSTANTIATE_TEST_SUITE_P(Intervals, meshcurvecount, ::testing::Values(1, 10, 35));

TEST_F(meshsurfacetest, RangesOtherThanTheUnitSquare) {
    ulines() = 1;
    vlines() = 1;
    curvestep() = 0.5;
    beginrecording();
    meshsurface(recordx, recordy, recordz, 1, 2, -1, 0);
    const std::vector<sample> samples = samplesof(evaluations);
    const std::vector<std::vector<double>> expected = {
        {1, -1}, {1, -1}, {1.5, -1}, {2, -1}, {2, -1},  // v = -1
        {1, 0},  {1, 0},  {1.5, 0},  {2, 0},  {2, 0},   // v = 0
        {1, -1}, {1, -1}, {1, -0.5}, {1, 0},  {1, 0},   // u = 1
        {2, -1}, {2, -1}, {2, -0.5}, {2, 0},  {2, 0}};  // u = 2
    ASSERT_EQ(samples.size(), expected.size());
    for (size_t k = 0; k < samples.size(); k++) {
        EXPECT_EQ(samples[k].u, expected[k][0]) << k;
        EXPECT_EQ(samples[k].v, expected[k][1]) << k;
    }
}

TEST_F(meshsurfacetest, DrawsInTheCurrentColourAndLeavesIt) {
    setcolor(9);
    drawunitsquare();
    for (const tracecall& call : recorded()) {
        EXPECT_EQ(call.name, "line");
    }
    EXPECT_EQ(getcolor(), 9);
}

// ===== Overlays: axes, markers, numbers =====

TEST_F(recordingscreen, AxesLinesInTheirColourLettersInTheColourFound) {
    setcolor(7);
    beginrecording();
    drawaxes(3, 2);
    EXPECT_EQ(getcolor(), 7);
    const pixel o = worldpixel(0, 0, 0);
    const pixel x = worldpixel(3, 0, 0);
    const pixel y = worldpixel(0, 3, 0);
    const pixel z = worldpixel(0, 0, 3);
    const std::vector<tracecall> calls = recorded();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].name, "setcolor");
    EXPECT_EQ(calls[0].numbers, std::vector<int>{2});
    const pixel ends[3] = {x, y, z};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(calls[1 + k].name, "line");
        EXPECT_EQ(calls[1 + k].numbers, numbers(o, ends[k]));
    }
    EXPECT_EQ(calls[4].name, "setcolor");
    EXPECT_EQ(calls[4].numbers, std::vector<int>{7});
    const char* letters[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(calls[5 + k].name, "outtextxy");
        EXPECT_EQ(calls[5 + k].numbers, (std::vector<int>{ends[k].x, ends[k].y}));
        EXPECT_EQ(calls[5 + k].text, letters[k]);
    }
}

// The world origin projects to view-plane (0, 0) within 1e-12, so the screen centre sets the
// unrounded marker position.
struct markercase {
    double column, row;
    std::vector<std::vector<int>> pixels;
};

static void PrintTo(const markercase& c, std::ostream* os) {
    *os << "at (" << c.column << ", " << c.row << ")";
}

class markpointtest : public recordingscreen, public ::testing::WithParamInterface<markercase> {};

TEST_P(markpointtest, FivePixelsFromTheUnroundedPosition) {
    scale() = 1;
    centerx() = GetParam().column;
    centery() = GetParam().row;
    setcolor(4);
    beginrecording();
    markpoint(0, 0, 0, 9);
    EXPECT_EQ(getcolor(), 4);
    const std::vector<tracecall> calls = recorded();
    ASSERT_EQ(calls.size(), 5u);
    for (size_t k = 0; k < 5; k++) {
        EXPECT_EQ(calls[k].name, "putpixel");
        std::vector<int> expected = GetParam().pixels[k];
        expected.push_back(9);
        EXPECT_EQ(calls[k].numbers, expected) << k;
    }
}

// Near the border the offsets are truncated after they are applied: 0.5 - 1 gives 0, not -1.
INSTANTIATE_TEST_SUITE_P(
    Positions, markpointtest,
    ::testing::Values(
        markercase{100.3, 50.6, {{100, 50}, {101, 51}, {101, 49}, {99, 51}, {99, 49}}},
        markercase{0.5, 0.5, {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}}));

TEST_F(recordingscreen, MarkersInPointColourRowByRow) {
    const int16_t saved = pointcolor();
    pointcolor() = 13;
    setcolor(3);
    beginrecording();
    markcontrolnet(controlnet(), 2, 2);
    pointcolor() = saved;
    EXPECT_EQ(getcolor(), 3);
    const std::vector<tracecall> calls = recorded();
    ASSERT_EQ(calls.size(), 45u);
    for (int point = 0; point < 9; point++) {
        const controlpoint& p = controlnet()[point / 3][point % 3];
        const pixel centre = worldpixel(p.x, p.y, p.z);
        const tracecall& call = calls[point * 5];
        EXPECT_EQ(call.name, "putpixel");
        EXPECT_EQ(call.numbers, (std::vector<int>{centre.x, centre.y, 13})) << point;
        for (int k = 1; k < 5; k++) {
            EXPECT_EQ(calls[point * 5 + k].numbers[2], 13);
        }
    }
}

static const char numberhint[] =
    " \x10 Pressione Ctrl-Fn (\x19) ou Alt-Fn (\x18) para mover o ponto de controle n";

TEST_F(recordingscreen, NumbersRowByRowThenTheHintThreeLinesAboveTheBottom) {
    setcolor(14);
    beginrecording();
    EXPECT_EQ(numbercontrolnet(controlnet(), 2, 2), 0);
    EXPECT_EQ(getcolor(), 14);
    const std::vector<tracecall> calls = recorded();
    ASSERT_EQ(calls.size(), 10u);
    for (int point = 0; point < 9; point++) {
        const controlpoint& p = controlnet()[point / 3][point % 3];
        const pixel position = worldpixel(p.x, p.y, p.z);
        EXPECT_EQ(calls[point].name, "outtextxy");
        EXPECT_EQ(calls[point].numbers, (std::vector<int>{position.x, position.y}));
        EXPECT_EQ(calls[point].text, std::to_string(point + 1));
    }
    EXPECT_EQ(calls[9].name, "outtextxy");
    EXPECT_EQ(calls[9].numbers, (std::vector<int>{1, getmaxy() - 24}));
    EXPECT_EQ(calls[9].text, numberhint);
}

TEST_F(recordingscreen, EmptyNetStillGetsTheHint) {
    beginrecording();
    EXPECT_EQ(numbercontrolnet(controlnet(), -1, 2), 0);
    markcontrolnet(controlnet(), 2, -1);
    const std::vector<tracecall> calls = recorded();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, numberhint);
}

// A step or spacing that cannot advance the parameter ends its loop after one pass instead
// of hanging; the curves still close at the end of their range.
struct stallcase {
    double step;
    double vend;
    size_t samples;
    size_t firstcurve;  // samples of the first curve, the last of them the closing one
};

static void PrintTo(const stallcase& c, std::ostream* os) {
    *os << "curvestep " << c.step << " over [0, 1] x [0, " << c.vend << "]";
}

class meshstall : public meshsurfacetest, public ::testing::WithParamInterface<stallcase> {};

TEST_P(meshstall, EndsInsteadOfHanging) {
    curvestep() = GetParam().step;
    beginrecording();
    meshsurface(recordx, recordy, recordz, 0, 1, 0, GetParam().vend);
    const std::vector<sample> samples = samplesof(evaluations);
    ASSERT_EQ(samples.size(), GetParam().samples);
    EXPECT_EQ(samples[GetParam().firstcurve - 1].u, 1);
    EXPECT_EQ(samples.back().v, GetParam().vend);
}

// With an empty v range the spacing is 0: one curve of constant v (start, 0, 0.5, 1, closing),
// then 36 curves of constant u of three samples each.
INSTANTIATE_TEST_SUITE_P(Stalls, meshstall,
                         ::testing::Values(stallcase{0, 1, 72 * 3, 3},
                                           stallcase{-0.5, 1, 72 * 3, 3},
                                           stallcase{0.5, 0, 5 + 36 * 3, 5}));

// ---------------------------------------------------------------------------------------------
// The renderers the viewer's key loop does not call: dot cloud, two-colour shading and the
// cell mesh, with the two one-point plotters. The device's trace records every graphics call.
// ---------------------------------------------------------------------------------------------
