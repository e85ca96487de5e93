#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/device.h"
#include "device/graphics.h"
#include "draw/draw.h"
#include "surface/surface.h"
#include "tests/tracereader.h"
#include "view/view.h"

// ===== Shared: a headless screen whose calls are recorded through the device trace =====

static void openheadlessscreen() {
    static bool opened = false;
    if (opened) {
        return;
    }
    devicesettings settings;
    settings.kind = deviceheadless;
    ASSERT_EQ(startdevice(settings), -1);
    int16_t graphdriver = 0;
    int16_t graphmode = 0;
    registerbgidriver(&egavgadriver);
    initgraph(&graphdriver, &graphmode, "");
    ASSERT_EQ(graphresult(), 0);
    opened = true;
}

// The viewer's view on a VGA screen and its drawing parameters; the calls are recorded from
// beginrecording() on, so that what a test sets up beforehand stays out of the record.
class recordingscreen : public ::testing::Test {
   protected:
    void SetUp() override {
        openheadlessscreen();
        resetview();
        setupview();
        scale() = 40;
        centerx() = 319;
        centery() = 239;
        ulines() = 35;
        vlines() = 35;
        curvestep() = extended(0.09);
        tracefile = std::tmpfile();
        ASSERT_NE(tracefile, nullptr);
    }
    void beginrecording() { devicetrace(tracefile); }
    void TearDown() override {
        devicetrace(nullptr);
        if (tracefile != nullptr) {
            std::fclose(tracefile);
        }
    }
    std::vector<tracecall> recorded() {
        devicetrace(nullptr);
        std::fflush(tracefile);
        return readdrawingcalls(tracefile);
    }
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

static const controlnettype& startnet() {
    static controlnettype net = {};
    for (int i = 0; i <= 2; i++) {
        for (int j = 0; j <= 2; j++) {
            net[i][j] = {extended(5 * (i - 1)), extended(5 * (j - 1)), 1};
        }
    }
    net[1][1].z = 11;
    return net;
}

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
    markcontrolnet(startnet(), 2, 2);
    pointcolor() = saved;
    EXPECT_EQ(getcolor(), 3);
    const std::vector<tracecall> calls = recorded();
    ASSERT_EQ(calls.size(), 45u);
    for (int point = 0; point < 9; point++) {
        const controlpoint& p = startnet()[point / 3][point % 3];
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
    EXPECT_EQ(numbercontrolnet(startnet(), 2, 2), 0);
    EXPECT_EQ(getcolor(), 14);
    const std::vector<tracecall> calls = recorded();
    ASSERT_EQ(calls.size(), 10u);
    for (int point = 0; point < 9; point++) {
        const controlpoint& p = startnet()[point / 3][point % 3];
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
    EXPECT_EQ(numbercontrolnet(startnet(), -1, 2), 0);
    markcontrolnet(startnet(), 2, -1);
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

// The viewer's view on the shared VGA screen; every call from the start of a test is traced.
class PlotRenderers : public ::testing::Test {
   protected:
    void SetUp() override {
        openheadlessscreen();
        resetview();
        setupview();
        scale() = 40;
        centerx() = getmaxx() / 2;
        centery() = getmaxy() / 2;
        ulines() = 35;
        vlines() = 35;
        curvestep() = extended(0.09);
        samples.clear();
        trace = tmpfile();
        ASSERT_NE(trace, nullptr);
        devicetrace(trace);
    }
    void TearDown() override {
        devicetrace(nullptr);
        fclose(trace);
    }
    // The drawing calls of one name since the start of the test, in order.
    std::vector<tracecall> calls(const std::string& name) {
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

}  // namespace plotrenderers
