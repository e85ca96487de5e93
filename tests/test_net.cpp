#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "draw/draw.h"
#include "surface/surface.h"
#include "tests/programrun.h"
#include "tests/startstate.h"
#include "tests/testfiles.h"
#include "tests/tracereader.h"
#include "view/view.h"

// The surface in and out as its users meet it: a net file (the closing report of one run) as
// the start of the next, in both programs, and bezierplot's meshes read by Debian's own mesh
// tools (assimp, admesh).

namespace {

class surfacefiles : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/test_net_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // Runs a program with standard input from a file (or none); its status, with standard
    // output and error kept.
    int run(const char* program, const std::vector<std::string>& arguments,
            const std::string& input = "/dev/null") {
        programrun run = runprogram(program, arguments, folder, "", input);
        output = run.output;
        errors = run.errors;
        return run.status;
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    // The files of a frames folder, in order.
    std::vector<std::string> frames(const std::string& name) {
        std::vector<std::string> found;
        for (int k = 1;; k++) {
            char file[32];
            std::snprintf(file, sizeof file, "/frame-%04d.png", k);
            if (access((path(name) + file).c_str(), F_OK) != 0) {
                return found;
            }
            found.push_back(readfile(path(name) + file));
        }
    }
    std::string folder, output, errors;
};

// What a run shows: its trace, frames and standard output.
struct shown {
    int status;
    std::string trace, report;
    std::vector<std::string> frames;
};

const char* const replayed[] = {
    "Esc",
    "F1 F2 F3 F4 Esc",
    "Alt-F5 Alt-F5 PgUp Right Down Ctrl-F3 F1 Esc",
    "PgUp PgUp PgUp PgUp PgUp PgUp Right Right Alt-F1 Alt-F9 Ctrl-F7 F2 F3 F3 Esc",
    "Left Up PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn h i j ^ _ ; < = > Esc",
};

}  // namespace

// The start net's own report as a net file changes nothing a run shows.
TEST_F(surfacefiles, TheStartNetFromAFileChangesNothing) {
    ASSERT_EQ(run("bezierview", {"--device", "headless", "--keys", "Esc"}), 0) << errors;
    write("start.txt", output);
    for (const char* keys : replayed) {
        SCOPED_TRACE(keys);
        shown without, with;
        for (shown* s : {&without, &with}) {
            std::string name = s == &with ? "with" : "without";
            std::vector<std::string> arguments = {"--device", "headless", "--keys",
                                                  keys,       "--trace",  path(name + ".trace"),
                                                  "--frames", path(name)};
            if (s == &with) {
                arguments.insert(arguments.end(), {"--net", path("start.txt")});
            }
            s->status = run("bezierview", arguments);
            s->report = output;
            s->trace = readfile(path(name + ".trace"));
            s->frames = frames(name);
            std::filesystem::remove_all(path(name));
        }
        EXPECT_EQ(with.status, 0) << errors;
        EXPECT_EQ(with.report, without.report);
        EXPECT_EQ(with.trace, without.trace);
        EXPECT_EQ(with.frames, without.frames);
        EXPECT_FALSE(without.frames.empty());
    }
}

// The report of a run fed back: the next run starts from the frame the first ended on, and
// reports the same points; bezierplot draws what the keys drew.
TEST_F(surfacefiles, TheReportOfARunStartsTheNextWhereItEnded) {
    const std::string moves = "Alt-F5 Alt-F5 Alt-F5 Ctrl-F1 Alt-F9 Ctrl-F3 Ctrl-F3 Alt-F2";
    ASSERT_EQ(run("bezierview", {"--device", "headless", "--keys", "Space " + moves + " F2 Esc",
                                 "--frames", path("first")}),
              0)
        << errors;
    std::string report = output;
    write("net.txt", report);
    std::vector<std::string> first = frames("first");
    ASSERT_GE(first.size(), 2u);
    ASSERT_EQ(run("bezierview", {"--device", "headless", "--keys", "Space Esc", "--net",
                                 path("net.txt"), "--frames", path("second")}),
              0)
        << errors;
    EXPECT_EQ(output, report);
    std::vector<std::string> second = frames("second");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], first.back());
    EXPECT_NE(second[0], first.front());
    // Standard input as the net file, and bezierplot.
    ASSERT_EQ(run("bezierplot", {"--keys", moves, "--trace", path("keys.trace")}), 0) << errors;
    ASSERT_EQ(run("bezierplot", {"--net", "-", "--trace", path("net.trace")}, path("net.txt")), 0)
        << errors;
    EXPECT_EQ(readfile(path("net.trace")), readfile(path("keys.trace")));
}

namespace {

// The patch at (u, v) by de Casteljau's construction in long double, away from the
// program's Bernstein sums: an independent evaluation.
void decasteljau(const double net[3][3][3], long double u, long double v, long double out[3]) {
    for (int c = 0; c < 3; c++) {
        long double rows[3];
        for (int i = 0; i < 3; i++) {
            long double a = (1 - v) * net[i][0][c] + v * net[i][1][c];
            long double b = (1 - v) * net[i][1][c] + v * net[i][2][c];
            rows[i] = (1 - v) * a + v * b;
        }
        long double a = (1 - u) * rows[0] + u * rows[1];
        long double b = (1 - u) * rows[1] + u * rows[2];
        out[c] = (1 - u) * a + u * b;
    }
}

// A net with every coordinate its own: x and y off the start grid too.
const double worked[3][3][3] = {
    {{-6, -4.5, 1}, {-5.5, 0.5, 2}, {-4, 6, 0.5}},
    {{0.5, -5, -1}, {1, 1, 9}, {-0.5, 4.5, 1}},
    {{5, -6, 2.5}, {6.5, 0, 1}, {4, 5.5, -2}},
};

std::string wrotenet(const double net[3][3][3]) {
    std::string text;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            char line[96];
            std::snprintf(line, sizeof line, "P[%d][%d] = (%.1f, %.1f, %.1f)\n", i, j, net[i][j][0],
                          net[i][j][1], net[i][j][2]);
            text += line;
        }
    }
    return text;
}

// The OBJ's vertices of its first object.
std::vector<std::array<double, 3>> objvertices(const std::string& text) {
    std::vector<std::array<double, 3>> vertices;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line) && line != "o controlnet") {
        if (line.rfind("v ", 0) == 0) {
            std::array<double, 3> v{};
            std::sscanf(line.c_str(), "v %lf %lf %lf", &v[0], &v[1], &v[2]);
            vertices.push_back(v);
        }
    }
    return vertices;
}

// The grid of the wireframe's curves, as the test finds it: 0, 1/35, ... accumulated.
std::vector<long double> gridplaces() {
    std::vector<long double> places;
    const long double spacing = 1.0L / 35;
    for (long double p = 0; p <= 1 + spacing / 2; p += spacing) {
        places.push_back(p);
    }
    return places;
}

}  // namespace

// A net whose x and y differ from the start net's: the mesh holds the surface an independent
// evaluation gives, and the wireframe's first curve passes through its projected samples.
TEST_F(surfacefiles, ANetOfItsOwnDrawsTheSurfaceItDefines) {
    write("worked.txt", wrotenet(worked));
    ASSERT_EQ(run("bezierplot", {"--net", path("worked.txt"), "--obj", path("worked.obj"),
                                 "--trace", path("worked.trace")}),
              0)
        << errors;
    std::vector<std::array<double, 3>> vertices = objvertices(readfile(path("worked.obj")));
    std::vector<long double> places = gridplaces();
    ASSERT_EQ(vertices.size(), places.size() * places.size());
    for (size_t j = 0; j < places.size(); j++) {
        for (size_t i = 0; i < places.size(); i++) {
            long double expected[3];
            decasteljau(worked, places[i], places[j], expected);
            for (int c = 0; c < 3; c++) {
                EXPECT_NEAR(vertices[j * places.size() + i][c], double(expected[c]), 1e-12)
                    << "u " << i << "/35, v " << j << "/35";
            }
        }
    }
    // The trace's first lines are the wireframe's first curve, v = 0: from its start to
    // itself, then each sample every curvestep back to the one before, then u = 1.
    resetsurface();
    resetview();
    resetdrawingparameters();
    setdrawingparameters();
    setupview();
    centerx() = 319;
    centery() = 239;
    auto sample = [&](long double u) {
        long double point[3];
        decasteljau(worked, u, 0, point);
        return projectpixel(extended(double(point[0])), extended(double(point[1])),
                            extended(double(point[2])));
    };
    std::vector<std::vector<int>> expected;
    pixel previous = sample(0);
    const long double step = 0.09;
    for (long double u = 0; u <= 1; u += step) {
        pixel next = sample(u);
        expected.push_back({next.x, next.y, previous.x, previous.y});
        previous = next;
    }
    pixel end = sample(1);
    expected.push_back({end.x, end.y, previous.x, previous.y});
    std::vector<std::vector<int>> drawn;
    for (const tracecall& call : readdrawingcalls(path("worked.trace"))) {
        if (call.name == "line" && drawn.size() < expected.size()) {
            drawn.push_back(call.numbers);
        }
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(expected.size(), 13u);
}

// A net file that does not give the nine points: status 2, the line and what was wrong
// said, and nothing shown or written.
TEST_F(surfacefiles, ABadNetFileIsSaidWithItsLineAndNothingIsDrawn) {
    ASSERT_EQ(run("bezierview", {"--device", "headless", "--keys", "Esc"}), 0) << errors;
    const std::string good = output;
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        size_t at = text.find(from);
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    std::string garbage;
    for (size_t k = 0; garbage.size() < 10 << 20; k++) {
        garbage += char(' ' + (k * 7919) % 95);
        garbage += k % 61 == 0 ? "\n" : "";
    }
    struct badcase {
        const char* name;
        std::string text;
        const char* said;
    };
    const badcase cases[] = {
        {"missing", replaced("    P[2][1]", "    Q[2][1]"), "P[2][1] is missing"},
        {"twice", replaced("    P[1][2]", "    P[1][1]"), "given a second time"},
        {"word", replaced("11.0)", "onze)"), "not 'onze'"},
        {"cut", good.substr(0, good.find("P[2][2]") + 14), "cut short"},
        {"garbage", garbage, "larger than 1 MiB"},
        {"nul", replaced("ultimos", std::string("ulti\0mos", 8)), "NUL byte"},
        {"empty", "", "P[0][0] is missing"},
    };
    // The line of the second P[1][1], counted from 1.
    const std::string twice =
        ", line " +
        std::to_string(1 + std::count(good.begin(), good.begin() + good.find("P[1][2]"), '\n')) +
        " \"P[1][1]";
    for (const badcase& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.text);
        for (const char* program : {"bezierview", "bezierplot"}) {
            SCOPED_TRACE(program);
            std::vector<std::string> arguments = {"--net", path(c.name), "--trace", path("trace")};
            if (std::string(program) == "bezierview") {
                arguments.insert(arguments.end(), {"--device", "headless", "--frames", path("f")});
            } else {
                arguments.insert(arguments.end(), {"--png", path("out.png")});
            }
            EXPECT_EQ(run(program, arguments), 2);
            EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
            EXPECT_NE(errors.find(path(c.name)), std::string::npos) << errors;
            if (std::string(c.name) == "twice") {
                EXPECT_NE(errors.find(twice), std::string::npos) << errors;
            }
            EXPECT_EQ(output, "");
            EXPECT_NE(access(path("trace").c_str(), F_OK), 0);
            EXPECT_NE(access(path("out.png").c_str(), F_OK), 0);
            EXPECT_TRUE(frames("f").empty());
        }
    }
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    EXPECT_EQ(run("bezierplot", {"--net", path("folder")}), 2);
    EXPECT_NE(errors.find("it is a folder"), std::string::npos) << errors;
}

namespace {

// What one of Debian's mesh tools prints, or the empty text when it failed.
std::string toolsays(const std::string& command) {
    std::string said;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    for (size_t got; pipe != nullptr && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        said.append(buffer, got);
    }
    int status = pipe != nullptr ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << command << "\n" << said;
    return said;
}

// The number after a label in a tool's report ("Number of facets : 2450").
double after(const std::string& said, const std::string& label) {
    size_t at = said.find(label);
    EXPECT_NE(at, std::string::npos) << label << "\n" << said;
    return at == std::string::npos ? -1 : std::strtod(said.c_str() + at + label.size(), nullptr);
}

}  // namespace

// The start patch as OBJ and STL: read by assimp and admesh with the patch's counts and
// bounds, and every OBJ vertex the program's own surface sample at its (u, v).
TEST_F(surfacefiles, TheMeshesAreReadByOtherToolsAndHoldTheSurfaceSamples) {
    ASSERT_EQ(run("bezierplot", {"--obj", path("start.obj"), "--stl", path("start.stl")}), 0)
        << errors;
    // 36 x 36 samples, 2 x 35 x 35 triangles; the net's 9 points and its 6 polylines of 2
    // lines each.
    std::string obj = toolsays("assimp info " + shellword(path("start.obj")));
    EXPECT_NE(obj.find("(patch): [1296 / 0 / 2450 | triangle]"), std::string::npos) << obj;
    EXPECT_NE(obj.find("(controlnet): [9 / 0 / 12 | line]"), std::string::npos) << obj;
    EXPECT_NE(obj.find("Minimum point      (-5.000000 -5.000000 1.000000)"), std::string::npos)
        << obj;
    EXPECT_NE(obj.find("Maximum point      (5.000000 5.000000 11.000000)"), std::string::npos)
        << obj;
    // Connected by exact vertices and turned alike (no facet reversed); only the border's
    // 140 edges are open, no hole filled.
    std::string stl =
        toolsays("admesh --exact --normal-directions " + shellword(path("start.stl")));
    EXPECT_EQ(after(stl, "Facets with 1 disconnected edge  :"), 136);
    EXPECT_EQ(after(stl, "Facets with 2 disconnected edges :"), 2);
    EXPECT_EQ(after(stl, "Number of facets                 :"), 2450);
    EXPECT_EQ(after(stl, "Number of parts       :"), 1);
    EXPECT_EQ(after(stl, "Facets reversed       :"), 0);
    EXPECT_EQ(after(stl, "Min X ="), -5);
    EXPECT_EQ(after(stl, "Max X ="), 5);
    EXPECT_EQ(after(stl, "Min Z ="), 1);
    EXPECT_NEAR(after(stl, "Max Z ="), 3.5, 0.01);  // the patch's top, at u = v = 1/2

    resetdrawingparameters();
    setdrawingparameters();
    viewerstartnet();
    std::vector<extended> places;
    forcurveplaces(0, 1, ulines(), [&](extended p) { places.push_back(p); });
    std::vector<std::array<double, 3>> vertices = objvertices(readfile(path("start.obj")));
    ASSERT_EQ(vertices.size(), places.size() * places.size());
    for (size_t j = 0; j < places.size(); j++) {
        for (size_t i = 0; i < places.size(); i++) {
            const std::array<double, 3>& v = vertices[j * places.size() + i];
            EXPECT_EQ(v[0], double(surfx(places[i], places[j])));
            EXPECT_EQ(v[1], double(surfy(places[i], places[j])));
            EXPECT_EQ(v[2], double(surfz(places[i], places[j])));
        }
    }
}
