#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Which folder may include which. Every `#include "..."` of the tree that names one of our
// folders is checked against this table:
//   app     -> draw, view, surface, image, device
//   draw    -> view, surface, device
//   image   -> device
//   view    -> surface
//   surface -> nothing of ours
// "device" for the programs' folders is the core, its contract and the rooms keys, text,
// layout, png, screenshot and system, never a backend nor a system's own room (posix, win32). Inside
// device/:
//   the core's session (device/*.cpp, *.h) -> itself, contract, keys, text, layout, system,
//           record, png, screenshot; only the registry, device/backends.cpp, includes a backend
//   contract (what backends and the window module take from the core) -> keys, text,
//           layout, system; never the session
//   keys    -> text, system     text, layout (a pure rule), system -> nothing
//   record (the recording's writers, which the core's recorder drives) -> text, system
//   png (the frame PNGs, one file per implementation) -> contract, system
//   screenshot (the windows' Print Screen, one rule for both) -> contract, png, text, system
//   posix, win32 (a system's own room, implementing system's headers) -> system
//   a backend (headless, terminal, window, canvas, gdi) -> itself, contract, keys, text,
//           layout, record (the web page's GIF keeps to the GIF files' rules), png, system,
//           posix, win32; never the session
// So the leaf rooms take nothing from the core, and the backends only its contract. tools/
// holds build tools: they may use what the programs use, and app itself (the icon is drawn
// by the viewer's own start-up). A test (tests/test_NAME.cpp) belongs to the room it is
// named after and may include what that room may (what the core may, for a leaf room of
// device/; the session too, for a backend, which its test starts through it), the room
// itself and the tests' helpers; a test named after no room counts as the programs' (app). The
// tests' helpers may use what the programs use, so that a test of any room starts from the
// programs' own start-up rather than a copy of it. The benchmarks and fuzzers drive everything and
// are not checked.
//
// Besides, no two files of device/ may depend on each other in a circle, the registry's
// references to the backends aside: a file depends on every file it includes, a header and
// the .cpp of the same name are one, a header of system/ is one with the .cpp of that name
// in each system's own room, and png's header is one with its implementations. Nor may the
// device layer's libraries link in a circle.

namespace fs = std::filesystem;

namespace {

const std::set<std::string> devicerooms = {"device", "contract", "keys",      "text",
                                           "layout", "png",      "screenshot", "system"};
const std::set<std::string> systemrooms = {"posix", "win32"};
const std::set<std::string> backendrooms = {"headless", "terminal", "window", "canvas", "gdi"};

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
    static const std::set<std::string> rooms = {
        "app",   "draw",     "view",     "surface", "image",  "device", "contract",
        "keys",  "text",     "layout",   "record",  "png",    "system", "posix",
        "win32", "headless", "terminal", "window",  "canvas", "gdi",    "screenshot"};
    return rooms.count(name) ? name : "app";
}

std::set<std::string> with(std::set<std::string> rooms, const std::string& room) {
    rooms.insert(room);
    return rooms;
}

std::set<std::string> withdevice(std::set<std::string> rooms) {
    rooms.insert(devicerooms.begin(), devicerooms.end());
    return rooms;
}

std::set<std::string> allowedrooms(const std::string& room) {
    static const std::map<std::string, std::set<std::string>> table = {
        {"app", withdevice({"app", "draw", "view", "surface", "image"})},
        {"tools", withdevice({"app", "draw", "view", "surface", "image"})},
        {"draw", withdevice({"view", "surface"})},
        {"image", withdevice({})},
        {"view", {"surface"}},
        {"device", with(devicerooms, "record")},
        {"contract", {"keys", "text", "layout", "system"}},
        {"keys", {"text", "system"}},
        {"text", {}},
        {"layout", {}},
        {"system", {}},
        {"record", {"text", "system"}},
        {"png", {"contract", "system"}},
        {"screenshot", {"contract", "png", "text", "system"}},
        {"posix", {"system"}},
        {"win32", {"system"}},
    };
    if (room == "testhelpers") {
        return allowedrooms("app");
    }
    auto found = table.find(room);
    if (found != table.end()) {
        return with(found->second, room);
    }
    if (backendrooms.count(room)) {
        std::set<std::string> rooms = withdevice({"posix", "win32", "record"});
        rooms.erase("device");  // the session's files are the core's own
        return with(rooms, room);
    }
    return with({}, room);  // surface, and a test that tests the tree itself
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
        // A test of a leaf room of device/ drives it through the core, as the programs do.
        std::string room = testroom(path);
        bool leaf = room == "contract" || room == "keys" || room == "text" || room == "layout" ||
                    room == "record" || room == "png" || room == "system" ||
                    systemrooms.count(room);
        rooms = allowedrooms(leaf ? "device" : room);
        rooms.insert({room, "tests"});
        if (backendrooms.count(room)) {
            rooms.insert("device");  // a backend's test starts it through the session
        }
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

// The quoted includes of every source file under root, by the file's path relative to it.
// Build folders, the fuzz corpus and anything hidden are left out.
std::map<std::string, std::vector<std::string>> quotedincludes(const fs::path& root) {
    std::map<std::string, std::vector<std::string>> sources;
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
        std::vector<std::string>& includes = sources[relative];
        std::ifstream file(entry->path());
        std::string line;
        while (std::getline(file, line)) {
            std::string included = quotedinclude(line);
            if (!included.empty()) {
                includes.push_back(included);
            }
        }
    }
    return sources;
}

// Every include of the sources under root that the table forbids.
std::vector<violation> violations(const fs::path& root) {
    std::vector<violation> found;
    for (const auto& [file, includes] : quotedincludes(root)) {
        for (const std::string& included : includes) {
            if (!allowed(file, included)) {
                found.push_back({file, included});
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The strongly connected groups of more than one node of a graph, each sorted, in order.
using graph = std::map<std::string, std::set<std::string>>;
std::vector<std::vector<std::string>> circles(const graph& edges) {
    struct tarjan {
        const graph& edges;
        std::map<std::string, int> index = {}, low = {};
        std::vector<std::string> stack = {};
        std::set<std::string> onstack = {};
        std::vector<std::vector<std::string>> found = {};
        int next = 0;
        void visit(const std::string& node) {
            index[node] = low[node] = next++;
            stack.push_back(node);
            onstack.insert(node);
            auto out = edges.find(node);
            for (const std::string& to :
                 out == edges.end() ? std::set<std::string>() : out->second) {
                if (!index.count(to)) {
                    visit(to);
                    low[node] = std::min(low[node], low[to]);
                } else if (onstack.count(to)) {
                    low[node] = std::min(low[node], index[to]);
                }
            }
            if (low[node] != index[node]) {
                return;
            }
            std::vector<std::string> group;
            std::string member;
            do {
                member = stack.back();
                stack.pop_back();
                onstack.erase(member);
                group.push_back(member);
            } while (member != node);
            if (group.size() > 1) {
                std::sort(group.begin(), group.end());
                found.push_back(group);
            }
        }
    } walk{edges};
    for (const auto& [node, out] : edges) {
        if (!walk.index.count(node)) {
            walk.visit(node);
        }
    }
    std::sort(walk.found.begin(), walk.found.end());
    return walk.found;
}

// The file of device/ a path stands for: a header and its .cpp are one ("device/graphics"),
// a header of system/ is one with its .cpp in each system's room ("system/rawmode"), and
// png's header with each of its implementations ("png/png").
std::string devicefile(const std::string& path) {
    std::string stem = fs::path(path).replace_extension().generic_string();
    std::string room = roomof(path);
    if (room == "system" || systemrooms.count(room)) {
        return "system/" + fs::path(path).stem().string();
    }
    if (room == "png") {
        return "png/png";
    }
    return stem;
}

// The files of device/ that depend on each other in a circle.
std::vector<std::vector<std::string>> devicecircles(const fs::path& root) {
    graph edges;
    for (const auto& [file, includes] : quotedincludes(root)) {
        if (file.rfind("device/", 0) != 0 || file == "device/backends.cpp") {
            continue;  // the registry names every backend by design
        }
        std::string from = devicefile(file);
        edges[from];
        for (const std::string& included : includes) {
            if (included.rfind("device/", 0) == 0 && devicefile(included) != from) {
                edges[from].insert(devicefile(included));
            }
        }
    }
    return circles(edges);
}

// A line at the left margin that declares a function and defines nothing: a type, then a
// name and its "(", and no "{" at the end; not inline, constexpr, static or a template.
bool declaresfunction(const std::string& line) {
    for (const char* defines : {"inline", "constexpr", "static", "template", "typedef", "using"}) {
        if (line.rfind(std::string(defines) + " ", 0) == 0) {
            return false;
        }
    }
    auto namechar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    size_t open = line.find('(');
    if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_') ||
        open == std::string::npos || line.back() == '{') {
        return false;
    }
    size_t name = open;
    while (name > 0 && namechar(line[name - 1])) {
        name--;
    }
    if (name == open && open > 1 && line[open - 1] == '*' && line[open - 2] == '(') {
        return true;  // a pointer to a function: "const char* (*refusal)("
    }
    // A type before the name, and only a type's characters in it.
    std::string type = line.substr(0, name);
    return name < open && !type.empty() &&
           type.find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
               "_:<>,*& ") == std::string::npos &&
           (type.back() == ' ' || type.back() == '*' || type.back() == '&');
}

// The headers of device/ that declare a function with no .cpp of their own name to define
// it (for a header of system/, in each system's room of the tree: posix/, and win32/ where
// there is one; for png's, at least one implementation beside it): the circles above see a
// file's dependencies only when each header is the one of its .cpp.
std::vector<std::string> headerswithoutcpp(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& [file, includes] : quotedincludes(root)) {
        fs::path path(file);
        if (file.rfind("device/", 0) != 0 || path.extension() != ".h") {
            continue;
        }
        std::vector<fs::path> cpps = {fs::path(path).replace_extension(".cpp")};
        if (roomof(file) == "system") {
            cpps = {path.parent_path().parent_path() / "posix" / cpps[0].filename()};
            fs::path win32 = path.parent_path().parent_path() / "win32";
            if (fs::is_directory(root / win32)) {
                cpps.push_back(win32 / cpps[0].filename());
            }
        }
        if (roomof(file) == "png") {
            auto implementation = [](const fs::directory_entry& entry) {
                return entry.path().extension() == ".cpp";
            };
            fs::directory_iterator folder(root / path.parent_path());
            if (std::any_of(fs::begin(folder), fs::end(folder), implementation)) {
                continue;
            }
        }
        if (std::all_of(cpps.begin(), cpps.end(),
                        [&](const fs::path& cpp) { return fs::exists(root / cpp); })) {
            continue;
        }
        std::ifstream in(root / path);
        std::string line;
        while (std::getline(in, line)) {
            if (declaresfunction(line)) {
                found.push_back(file);
                break;
            }
        }
    }
    return found;
}

// The libraries of the device layer and what each links: bezier_module(NAME ... DEPENDS
// ...) and target_link_libraries(NAME ...) in the CMake files under device/, with the
// backends' list variable spelled out.
graph devicelibraries(const std::vector<std::string>& cmaketexts) {
    auto words = [](const std::string& text) {
        std::istringstream in(text);
        return std::vector<std::string>(std::istream_iterator<std::string>(in), {});
    };
    // The words inside every call of a command: "bezier_module(a DEPENDS b)" gives {a,
    // DEPENDS, b}.
    auto calls = [&](const std::string& text, const std::string& command) {
        std::vector<std::vector<std::string>> found;
        for (size_t at = text.find(command + "("); at != std::string::npos;
             at = text.find(command + "(", at + 1)) {
            if (at > 0 &&
                (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) {
                continue;
            }
            size_t start = at + command.size() + 1;
            found.push_back(words(text.substr(start, text.find(')', start) - start)));
        }
        return found;
    };
    std::set<std::string> backendlist;
    for (const std::string& text : cmaketexts) {
        for (const char* command : {"set", "list"}) {
            for (const std::vector<std::string>& call : calls(text, command)) {
                auto name = std::find(call.begin(), call.end(), "device_backends");
                if (name != call.end()) {
                    backendlist.insert(name + 1, call.end());
                }
            }
        }
    }
    graph links;
    for (const std::string& text : cmaketexts) {
        for (const char* command : {"bezier_module", "target_link_libraries"}) {
            for (const std::vector<std::string>& call : calls(text, command)) {
                if (call.empty()) {
                    continue;
                }
                std::set<std::string>& out = links[call[0]];
                for (size_t k = 1; k < call.size(); k++) {
                    if (call[k] == "${device_backends}") {
                        out.insert(backendlist.begin(), backendlist.end());
                    } else if (call[k].rfind("device", 0) == 0) {
                        out.insert(call[k]);
                    }
                }
            }
        }
    }
    return links;
}

std::vector<std::string> cmaketextsunder(const fs::path& folder) {
    std::vector<std::string> texts;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "CMakeLists.txt") {
            std::ifstream file(entry.path());
            texts.emplace_back(std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>());
        }
    }
    return texts;
}
void PrintTo(const violation& v, std::ostream* os) {
    *os << v.file << " includes " << v.included;
}

TEST(includes, EveryIncludeOfTheTreeFollowsTheTable) {
    std::vector<violation> found = violations(BEZIER_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

TEST(includes, NoFilesOfTheDeviceLayerDependOnEachOtherInACircle) {
    EXPECT_EQ(devicecircles(BEZIER_SOURCE_DIR), std::vector<std::vector<std::string>>());
}

TEST(includes, EveryDeviceHeaderThatDeclaresFunctionsHasItsCpp) {
    EXPECT_EQ(headerswithoutcpp(BEZIER_SOURCE_DIR), std::vector<std::string>());
}

TEST(includes, TheDeviceLibrariesLinkInOneDirection) {
    graph links = devicelibraries(cmaketextsunder(fs::path(BEZIER_SOURCE_DIR) / "device"));
    EXPECT_TRUE(links.count("device") && links.at("device").count("deviceheadless"))
        << "the device library's links were not read";
    EXPECT_EQ(circles(links), std::vector<std::vector<std::string>>());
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
        {"app/plot.cpp", "device/keys/pckeys.h", true},
        {"app/plot.cpp", "device/system/safefile.h", true},
        {"app/plot.cpp", "device/posix/selfpipe.h", false},  // a system's own room
        {"app/frame.cpp", "device/window/window.h", false},  // a program names a backend
        {"draw/mesh.cpp", "image/image.h", false},
        {"view/view.cpp", "surface/surface.h", true},
        {"surface/surface.cpp", "view/view.h", false},
        {"image/image.cpp", "device/graphics.h", true},
        {"device/graphics.cpp", "draw/draw.h", false},  // the core reaches up
        {"device/graphics.cpp", "device/terminal/terminal.h", false},
        {"device/backends.cpp", "device/terminal/terminal.h", true},  // the registry
        {"device/keyboard.cpp", "device/posix/selfpipe.h", false},    // the core stays portable
        {"device/keyboard.cpp", "device/system/rawmode.h", true},
        {"device/keys/termkeys.cpp", "device/terminal/cells.h", false},
        {"device/keys/termkeys.cpp", "device/keyboard.h", false},  // a leaf takes from the core
        {"device/keys/termkeys.cpp", "device/system/signals.h", true},
        {"device/text/cp437.cpp", "device/keys/pckeys.h", false},
        {"device/graphics.cpp", "device/record/svg.h", true},  // the recorder's writers
        {"device/record/svg.cpp", "device/text/font.h", true},
        {"device/record/gif.cpp", "device/contract/palette.h",
         false},                                         // a leaf takes from the core
        {"app/plot.cpp", "device/record/svg.h", false},  // the recorder stands between
        {"device/posix/signals.cpp", "device/trace.h", false},
        {"device/posix/signals.cpp", "device/system/signals.h", true},
        {"device/system/signals.h", "device/posix/selfpipe.h", false},
        {"device/win32/signals.cpp", "device/system/signals.h", true},
        {"device/win32/terminalio.cpp", "device/keys/terminaldecoder.h", false},
        {"device/gdi/gdi.cpp", "device/contract/windowplace.h", true},  // the core's layout rules
        {"device/gdi/gdi.cpp", "device/png/png.h", true},
        {"device/gdi/gdi.cpp", "device/graphics.h", false},  // a backend takes from the session
        {"device/headless/headless.h", "device/contract/backend.h", true},
        {"device/window/window.cpp", "device/contract/language.h", true},
        {"device/window/window.cpp", "device/device.h", false},
        {"device/contract/backend.h", "device/keys/pointer.h", true},
        {"device/contract/language.cpp", "device/system/programfolder.h", true},
        {"device/contract/adapters.h", "device/trace.h", false},  // the contract stays below
        {"device/contract/backend.h", "device/terminal/terminal.h", false},
        {"device/graphics.cpp", "device/contract/adapters.h", true},
        {"device/graphics.cpp", "device/png/png.h", true},
        {"device/png/libpng.cpp", "device/contract/palette.h", true},
        {"device/png/wic.cpp", "device/system/safefile.h", true},
        {"device/png/libpng.cpp", "device/graphics.h", false},  // a leaf takes no session
        {"app/plotfiles.cpp", "device/png/png.h", true},
        {"device/gdi/gdi.cpp", "device/window/scaler.h", false},
        {"device/terminal/terminal.cpp", "device/posix/selfpipe.h", true},
        {"device/terminal/terminal.cpp", "device/keys/termkeys.h", true},
        {"device/terminal/kitty.cpp", "device/window/window.h", false},  // backend to backend
        {"device/window/window.cpp", "device/window/scaler.h", true},
        {"device/canvas/canvas.cpp", "device/layout/layout.h", true},  // a shared rule
        {"device/canvas/canvas.cpp", "device/record/gif.h", true},     // the GIF files' rules
        {"device/record/gif.cpp", "device/recorder.h", false},         // a leaf takes no core
        {"device/layout/layout.cpp", "device/contract/adapters.h",
         false},                                         // a pure rule looks nothing up
        {"device/text/font.cpp", "font8x8.inc", true},   // generated, none of ours
        {"tests/test_keys.cpp", "app/viewer.h", false},  // a device test reaches up
        {"tests/test_window.cpp", "device/window/window.h", true},
        {"tests/test_terminal.cpp", "device/window/window.h", false},
        {"tests/test_terminal.cpp", "device/device.h", true},
        {"tests/test_app.cpp", "tests/tracereader.h", true},
        {"tests/startstate.h", "app/viewer.h", true},  // a helper starts as the programs do
        {"tests/test_view.cpp", "app/viewer.h", false},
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

// Small trees of device/ files: a circle of two core files, one through the system's rooms
// (a header of system/ and its implementation in posix/ are one file), and a circle that
// runs through the registry, which does not count.
TEST(includes, APlantedCircleIsFound) {
    struct sourcefile {
        const char* path;
        const char* included;  // "" for none
    };
    const sourcefile files[] = {
        {"device/graphics.h", ""},
        {"device/graphics.cpp", "device/keyboard.h"},
        {"device/keyboard.h", ""},
        {"device/keyboard.cpp", "device/graphics.h"},
        {"device/system/rawmode.h", ""},
        {"device/posix/rawmode.cpp", "device/system/signals.h"},
        {"device/system/signals.h", ""},
        {"device/posix/signals.cpp", "device/system/rawmode.h"},
        {"device/backends.cpp", "device/headless/headless.h"},
        {"device/headless/headless.cpp", "device/choice.h"},
        {"device/choice.cpp", "device/contract/backend.h"},
        {"device/textout.cpp", "device/trace.h"},
        {"device/trace.h", ""},
        {"device/trace.cpp", ""},
    };
    fs::path root = fs::temp_directory_path() / ("circletree" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const sourcefile& f : files) {
        fs::create_directories((root / f.path).parent_path());
        std::ofstream out(root / f.path);
        if (f.included[0] != 0) {
            out << "#include \"" << f.included << "\"\n";
        }
    }
    const std::vector<std::vector<std::string>> expected = {{"device/graphics", "device/keyboard"},
                                                            {"system/rawmode", "system/signals"}};
    EXPECT_EQ(devicecircles(root), expected);
    // A header that declares what another file defines hides such a circle: it is named.
    std::ofstream(root / "device/graphics.h") << "void line(int16_t x1, int16_t y1);\n";
    std::ofstream(root / "device/screen.h") << "int16_t getmaxx();\nconstexpr int most();\n";
    std::ofstream(root / "device/contract/palette.h") << "inline int colours() { return 16; }\n";
    std::ofstream(root / "device/system/rawmode.h") << "bool enterrawmode(rawkind kind);\n";
    EXPECT_EQ(headerswithoutcpp(root), std::vector<std::string>{"device/screen.h"});
    // With a Windows room in the tree, a header of system/ needs its .cpp there too.
    fs::create_directories(root / "device/win32");
    std::ofstream(root / "device/win32/signals.cpp") << "\n";
    std::ofstream(root / "device/system/signals.h") << "bool devicequitrequested();\n";
    const std::vector<std::string> withwin32 = {"device/screen.h", "device/system/rawmode.h"};
    EXPECT_EQ(headerswithoutcpp(root), withwin32);
    // png's header is defined by the implementations beside it: with none, it is named.
    fs::create_directories(root / "device/png");
    std::ofstream(root / "device/png/png.h") << "int16_t writescreenpng(const char* path);\n";
    const std::vector<std::string> withpng = {"device/png/png.h", "device/screen.h",
                                              "device/system/rawmode.h"};
    EXPECT_EQ(headerswithoutcpp(root), withpng);
    std::ofstream(root / "device/png/none.cpp") << "\n";
    EXPECT_EQ(headerswithoutcpp(root), withwin32);
    fs::remove_all(root);
}

TEST(includes, APlantedLibraryCircleIsFound) {
    const std::vector<std::string> texts = {
        "set(device_backends deviceheadless)\n"
        "bezier_module(device DEPENDS devicetext ${device_backends} PNG::PNG)\n",
        "bezier_module(deviceheadless DEPENDS devicekeys)\n",
        "bezier_module(devicekeys DEPENDS devicetext)\n"
        "target_link_libraries(devicekeys PUBLIC device)\n",
        "bezier_module(devicetext)\n",
    };
    const std::vector<std::vector<std::string>> expected = {
        {"device", "deviceheadless", "devicekeys"}};
    EXPECT_EQ(circles(devicelibraries(texts)), expected);
}

}  // namespace
