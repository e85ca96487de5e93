#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

// Which folder may include which. Every `#include "..."` of the tree that names one of our
// folders is checked against this table:
//   app     -> draw, view, surface, image, device
//   draw    -> view, surface, device
//   image   -> device
//   view    -> surface
//   surface -> nothing of ours
//   device (the core and the shared rooms keys, text, layout, posix) -> the core and the
//           shared rooms only, never app, draw, view, surface or image
//   a backend (device/headless, device/terminal, device/window, device/canvas) -> itself,
//           the core and the shared rooms
//   only the registry, device/backends.cpp, includes a backend.
// "device" for the programs' folders is the core and the shared rooms, never a backend.
// tools/ holds build tools: they may use what the programs use, and app itself (the icon
// is drawn by the viewer's own start-up). A test (tests/test_NAME.cpp) belongs
// to the room it is named after and may include what that room may, the room itself and
// the tests' helpers; a test named after no room counts as the programs' (app). The
// benchmarks and fuzzers drive everything and are not checked.

namespace fs = std::filesystem;

namespace {

const std::set<std::string> sharedrooms = {"device", "keys", "text", "layout", "posix"};
const std::set<std::string> backendrooms = {"headless", "terminal", "window", "canvas"};

// The room of a file or an included path, relative to the root: "app", "device" (the core),
// "keys", "terminal", "tests", ...; "" for what is none of ours (a generated file).
std::string roomof(const std::string& path) {
    static const std::set<std::string> ours = {"app",    "draw",  "view",  "surface", "image",
                                               "device", "tools", "tests", "bench",   "fuzz"};
    size_t slash = path.find('/');
    if (slash == std::string::npos) {
        return "";
    }
    std::string folder = path.substr(0, slash);
    size_t second = path.find('/', slash + 1);
    if (folder == "device" && second != std::string::npos) {
        return path.substr(slash + 1, second - slash - 1);
    }
    return ours.count(folder) ? folder : "";
}

// The room a test file is checked as: test_keys.cpp as keys, test_renderers.cpp as draw.
std::string testroom(const std::string& path) {
    static const std::map<std::string, std::string> aliases = {
        {"renderers", "draw"}, {"plot", "app"}, {"includes", "includes"}};
    std::string name = fs::path(path).stem().string();
    if (name.rfind("test_", 0) != 0) {
        // A program of the tests' own (a table printer) drives the whole tree, as app does.
        return fs::path(path).extension() == ".cpp" ? "app" : "testhelpers";
    }
    name = name.substr(5);
    auto alias = aliases.find(name);
    if (alias != aliases.end()) {
        return alias->second;
    }
    static const std::set<std::string> rooms = {"app",      "draw",     "view",  "surface", "image",
                                                "device",   "keys",     "text",  "layout",  "posix",
                                                "headless", "terminal", "window"};
    return rooms.count(name) ? name : "app";
}

std::set<std::string> allowedrooms(const std::string& room) {
    std::set<std::string> device = sharedrooms;
    auto with = [&](std::set<std::string> rooms) {
        rooms.insert(room);
        return rooms;
    };
    if (room == "app" || room == "tools") {
        std::set<std::string> rooms = {"app", "draw", "view", "surface", "image"};
        rooms.insert(device.begin(), device.end());
        return with(rooms);
    }
    if (room == "draw") {
        std::set<std::string> rooms = {"view", "surface"};
        rooms.insert(device.begin(), device.end());
        return with(rooms);
    }
    if (room == "image") {
        return with(device);
    }
    if (room == "view") {
        return with({"surface"});
    }
    if (room == "testhelpers") {
        std::set<std::string> rooms = {"surface"};  // the extended real is every room's type
        rooms.insert(device.begin(), device.end());
        return with(rooms);
    }
    if (sharedrooms.count(room) || backendrooms.count(room)) {
        return with(device);
    }
    return with({});  // surface, and a test that tests the tree itself
}

bool allowed(const std::string& path, const std::string& included) {
    std::string from = roomof(path);
    std::string to = roomof(included);
    if (to.empty() || from == "bench" || from == "fuzz") {
        return true;
    }
    if (path == "device/backends.cpp" && backendrooms.count(to)) {
        return true;
    }
    std::set<std::string> rooms;
    if (from == "tests") {
        std::string room = testroom(path);
        rooms = allowedrooms(room);
        rooms.insert("tests");
    } else {
        rooms = allowedrooms(from);
    }
    return rooms.count(to) != 0;
}

struct violation {
    std::string file, included;
    bool operator<(const violation& other) const {
        return file != other.file ? file < other.file : included < other.included;
    }
    bool operator==(const violation& other) const {
        return file == other.file && included == other.included;
    }
};

// The file named by an `#include "..."` line, or "" for any other line.
std::string quotedinclude(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return "";
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return "";
    }
    size_t open = line.find_first_not_of(" \t", at + 7);
    if (open == std::string::npos || line[open] != '"') {
        return "";
    }
    size_t close = line.find('"', open + 1);
    return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

// Every include of the sources under root that the table forbids. Build folders, the fuzz
// corpus and anything hidden are left out.
std::vector<violation> violations(const fs::path& root) {
    std::vector<violation> found;
    for (auto entry = fs::recursive_directory_iterator(root);
         entry != fs::recursive_directory_iterator(); ++entry) {
        std::string relative = fs::relative(entry->path(), root).generic_string();
        std::string first = relative.substr(0, relative.find('/'));
        if (entry->is_directory() &&
            (first.rfind("build", 0) == 0 || first[0] == '.' || relative == "fuzz/corpus")) {
            entry.disable_recursion_pending();
            continue;
        }
        std::string extension = entry->path().extension().string();
        if (!entry->is_regular_file() || (extension != ".cpp" && extension != ".h")) {
            continue;
        }
        std::ifstream file(entry->path());
        std::string line;
        while (std::getline(file, line)) {
            std::string included = quotedinclude(line);
            if (!included.empty() && !allowed(relative, included)) {
                found.push_back({relative, included});
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

void PrintTo(const violation& v, std::ostream* os) {
    *os << v.file << " includes " << v.included;
}

TEST(includes, EveryIncludeOfTheTreeFollowsTheTable) {
    std::vector<violation> found = violations(BEZIER_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

// A small tree with one file per case, each including one header: the planted violations
// are found, and nothing else.
TEST(includes, APlantedViolationIsFound) {
    struct includecase {
        const char* file;
        const char* included;
        bool allowed;
    };
    const includecase cases[] = {
        {"app/viewer.cpp", "draw/draw.h", true},
        {"app/plot.cpp", "device/keys/keyboard.h", true},
        {"app/frame.cpp", "device/window/window.h", false},  // a program names a backend
        {"draw/mesh.cpp", "image/image.h", false},
        {"view/view.cpp", "surface/surface.h", true},
        {"surface/surface.cpp", "view/view.h", false},
        {"image/image.cpp", "device/graphics.h", true},
        {"device/graphics.cpp", "draw/draw.h", false},  // the core reaches up
        {"device/graphics.cpp", "device/terminal/terminal.h", false},
        {"device/backends.cpp", "device/terminal/terminal.h", true},  // the registry
        {"device/keys/keyboard.cpp", "device/terminal/cells.h", false},
        {"device/terminal/terminal.cpp", "device/keys/termkeys.h", true},
        {"device/terminal/kitty.cpp", "device/window/window.h", false},  // backend to backend
        {"device/window/window.cpp", "device/window/parts.h", true},
        {"device/canvas/canvas.cpp", "device/layout/layout.h", true},  // a shared rule
        {"device/layout/layout.cpp", "device/window/parts.h", false},
        {"device/text/font.cpp", "font8x8.inc", true},   // generated, none of ours
        {"tests/test_keys.cpp", "app/viewer.h", false},  // a device test reaches up
        {"tests/test_window.cpp", "device/window/window.h", true},
        {"tests/test_terminal.cpp", "device/window/window.h", false},
        {"tests/test_app.cpp", "tests/tracereader.h", true},
    };
    fs::path root = fs::temp_directory_path() / ("includetree" + std::to_string(getpid()));
    fs::remove_all(root);
    std::vector<violation> planted;
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; k++) {
        // Each case its own file, beside the one its room is named by.
        fs::path file = root / cases[k].file;
        file.replace_filename(file.stem().string() + std::to_string(k) + file.extension().string());
        if (std::string(cases[k].file) == "device/backends.cpp" ||
            std::string(cases[k].file).rfind("tests/", 0) == 0) {
            file = root / cases[k].file;  // these are known by their very name
        }
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::app)
            << "#include <cstdio>\n#include \"" << cases[k].included << "\"\n";
        if (!cases[k].allowed) {
            planted.push_back({fs::relative(file, root).generic_string(), cases[k].included});
        }
    }
    std::vector<violation> found = violations(root);
    std::sort(planted.begin(), planted.end());
    EXPECT_EQ(found, planted);
    fs::remove_all(root);
}

}  // namespace
