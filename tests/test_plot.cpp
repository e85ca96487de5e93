/*
 * Runs the built bezierplot through the shell and judges it by its exit status, its two output
 * streams and the files it leaves. The fixture gives each test a temporary folder; run() quotes
 * the arguments, runs the program and stores what it printed in errors and output, which the next
 * run() replaces, so a test must check them first. Folder listings taken before and after a run
 * show whether a stray file stayed behind. The quit signal test forks and executes the program
 * itself, because it needs the process number, and some checks at the end call completedimagename
 * and parseplotoptions inside the test program.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <png.h>

#include "app/plot.h"
#include "device/png/png.h"
#include "image/image.h"
#include "tests/testfiles.h"

// bezierplot run as a user runs it: one picture per run, saved as PNG and as a screen image.

namespace {

// A PNG begun in *file, its header set; the caller writes the rest.
png_structp startpng(FILE* file, png_infop* info, int width, int height, int depth, int type) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    *info = png_create_info_struct(png);
    // The stream stays the caller's: libpng does not close it, so each caller ends with
    // png_destroy_write_struct and then fclose.
    png_init_io(png, file);
    // This stores the header in the info structure and writes nothing yet. The file begins at
    // png_write_info, so a caller can still add a palette in between, as the huge PNG test does.
    png_set_IHDR(png, *info, width, height, depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    return png;
}

// A true-colour PNG of the VGA screen's size: the right size, but not 16 colour numbers.
void writergbpng(const std::string& path) {
    FILE* file = fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper alone, not from the test that called it, and it
    // compiles here because the helper returns void.
    ASSERT_NE(file, nullptr);
    png_infop info = nullptr;
    png_structp png = startpng(file, &info, 640, 480, 8, PNG_COLOR_TYPE_RGB);
    png_write_info(png, info);
    // Three 8-bit samples a pixel make 1920 bytes a row; the same grey row is written 480 times.
    std::vector<png_byte> row(640 * 3, 0x80);
    for (int y = 0; y < 480; ++y) {
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

// The names in a folder, "." and ".." included: an empty folder gives 2 entries, and one that
// cannot be opened gives none. The tests that compare a size with 2 rely on this. A set makes two
// listings comparable whatever order readdir gives.
std::set<std::string> folderentries(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        names.insert(entry->d_name);
    }
    closedir(dir);
    return names;
}

// Quotes text as one shell word. A single quote inside closes the quoting, adds an escaped quote
// and opens it again, so it's becomes 'it'\''s'. Empty text becomes '', which still reaches the
// program as an argument; the cases with an empty file name need that.
std::string shellword(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

class Bezierplot : public ::testing::Test {
   protected:
    void SetUp() override {
        // An array and not a pointer to a literal, since mkdtemp writes the final name over the
        // six X. The name has no dot, and that matters: an image name with a dot anywhere in its
        // path gets no ".IMG" added, and several tests count on the addition.
        char pattern[] = "/tmp/bezierplotXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::string command = "rm -rf " + shellword(folder);
        ASSERT_EQ(system(command.c_str()), 0);
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // Runs the program with the arguments (and a shell prefix such as a ulimit); the exit
    // status, with standard error kept in `errors`.
    int run(const std::vector<std::string>& arguments, const std::string& prefix = "") {
        // The prefix goes in unquoted, as shell text in front of the program, so a trap or ulimit
        // in it acts in the same shell and is inherited by the program.
        std::string command = prefix + shellword(std::string(BEZIER_BINARY_DIR) + "/bezierplot");
        for (const std::string& argument : arguments) {
            command += ' ';
            command += shellword(argument);
        }
        command += " >" + shellword(path("stdout.txt")) + " 2>" + shellword(path("stderr.txt"));
        int status = system(command.c_str());
        // Read before the unlinks below, which take both files out of the folder again so that a
        // listing made after run() shows just what the program left.
        errors = readfile(path("stderr.txt"));
        output = readfile(path("stdout.txt"));
        unlink(path("stderr.txt").c_str());
        unlink(path("stdout.txt").c_str());
        // The status is the shell's. It is -1 if the shell could not be started or did not exit
        // normally, a value that no expected status equals.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Decodes a PNG with the program's own reader, which must return 1, into one colour number per
    // pixel. It uses EXPECT because ASSERT cannot be used in a function that returns a value;
    // after a failure the caller gets whatever is in pixels.
    std::vector<uint8_t> pngpixels(const std::string& file, int16_t* width, int16_t* height) {
        std::vector<uint8_t> pixels;
        std::string error;
        EXPECT_EQ(readscreenpng(file.c_str(), &pixels, width, height, &error), 1) << error;
        return pixels;
    }
    // Counts the lines that begin with word and a space. The space keeps a longer name with the
    // same beginning from counting, and also leaves out a line that has the word alone.
    size_t tracecount(const std::string& file, const std::string& word) {
        std::string text = readfile(file);
        size_t count = 0;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A last line without a newline ends at the end of the text; start then moves past the
            // size and the loop stops.
            end = end == std::string::npos ? text.size() : end;
            if (text.compare(start, word.size() + 1, word + " ") == 0) {
                count = count + 1;
            }
            start = end + 1;
        }
        return count;
    }

    std::string folder;
    // Standard error and, below, standard output of the latest run().
    std::string errors;
    std::string output;
};

TEST_F(Bezierplot, EveryRendererWritesMatchingPngAndImage) {
    const struct {
        const char* renderer;
        const char* word;  // the graphics call it draws with
        // The exact number of such calls in the trace; 0 asks just for one or more.
        size_t calls;
        // The exact set of colours in the picture, background included: a missing colour fails as
        // much as an extra one.
        std::set<uint8_t> colours;
    } cases[] = {
        {"mesh", "line", 0, {0, 1}},
        {"dots", "putpixel", 888, {0, 1}},
        {"shade", "putpixel", 864, {0, 1, 14}},  // the patch's rim faces away from the eye
        {"cells", "line", 36 + 35 * 71, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renderer);
        // The image is given this name without a dot, so the program completes it and the file to
        // read is base + ".IMG".
        std::string base = path(c.renderer);
        ASSERT_EQ(run({"--renderer", c.renderer, "--img", base, "--png", base + ".png", "--trace",
                       base + ".trace"}),
                  0)
            << errors;
        std::string image = readfile(base + ".IMG");
        // 640 x 480 pixels at one byte each.
        ASSERT_EQ(image.size(), 307200u);
        int16_t width = 0;
        int16_t height = 0;
        std::vector<uint8_t> pixels = pngpixels(base + ".png", &width, &height);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        // Must stop the test on a mismatch: the std::equal below takes its length from pixels
        // alone and would read past the end of a shorter image.
        ASSERT_EQ(pixels.size(), image.size());
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image.begin(),
                               [](uint8_t p, char b) { return p == static_cast<uint8_t>(b); }));
        EXPECT_EQ(std::set<uint8_t>(pixels.begin(), pixels.end()), c.colours);
        if (c.calls != 0) {
            EXPECT_EQ(tracecount(base + ".trace", c.word), c.calls);
        } else {
            EXPECT_GT(tracecount(base + ".trace", c.word), 0u);
        }
    }
}

TEST_F(Bezierplot, OptionsReachTheRenderers) {
    // One value follows as a separate word and the other after "=", so both ways of writing an
    // option are covered.
    ASSERT_EQ(
        run({"--renderer", "cells", "--ulines", "2", "--vlines=2", "--trace", path("cells.trace")}),
        0)
        << errors;
    EXPECT_EQ(tracecount(path("cells.trace"), "line"), 13u);
    // Steps of 0.5 give 3 dots per row and column: 36 x 3 + 3, twice.
    ASSERT_EQ(run({"--renderer", "dots", "--curvestep", "0.5", "--trace", path("dots.trace")}), 0)
        << errors;
    EXPECT_EQ(tracecount(path("dots.trace"), "putpixel"), 222u);
    // The value -3 begins with a dash and must still be taken as the value of --passes. With
    // --front 2 and --back 3, the colours 1 and 14 that shade draws by default must be gone from
    // the picture.
    ASSERT_EQ(run({"--renderer", "shade", "--passes", "-3", "--front", "2", "--back", "3", "--png",
                   path("shade.png")}),
              0)
        << errors;
    int16_t width = 0;
    int16_t height = 0;
    std::vector<uint8_t> pixels = pngpixels(path("shade.png"), &width, &height);
    EXPECT_EQ(std::set<uint8_t>(pixels.begin(), pixels.end()), (std::set<uint8_t>{0, 2, 3}));
    ASSERT_EQ(run({"--color", "12", "--adapter", "ega", "--png", path("ega.png")}), 0) << errors;
    pixels = pngpixels(path("ega.png"), &width, &height);
    EXPECT_EQ(height, 350);
    EXPECT_EQ(std::set<uint8_t>(pixels.begin(), pixels.end()), (std::set<uint8_t>{0, 12}));
}

// The key script changes the state as the viewer's key loop would: a key of two codes is one
// key, a plain character with the same code does the same, and nothing after Esc counts.
TEST_F(Bezierplot, KeysActAsInTheViewer) {
    const struct {
        const char* name;
        const char* keys;
    } runs[] = {
        {"none", nullptr},     {"alt", "Alt-F5 Alt-F5 PgUp Right"}, {"chars", "l l I M"},
        {"esc", "Esc Alt-F5"}, {"guarded", "Up Left PgDn"},         {"scale", "PgDn"},
    };
    for (const auto& r : runs) {
        // The name has its extension already, so it is used as it stands.
        std::vector<std::string> arguments = {"--img", path(std::string(r.name) + ".img")};
        // The run without a script gives the reference picture that the others are compared with.
        if (r.keys != nullptr) {
            arguments.push_back("--keys");
            arguments.push_back(r.keys);
        }
        ASSERT_EQ(run(arguments), 0) << r.name << ": " << errors;
    }
    std::string none = readfile(path("none.img"));
    // Shows that these keys change the picture at all; without it the next comparison could pass
    // with keys that do nothing.
    EXPECT_NE(readfile(path("alt.img")), none);
    EXPECT_EQ(readfile(path("chars.img")), readfile(path("alt.img")));
    EXPECT_EQ(readfile(path("esc.img")), none);
    // Up and Left are refused at the start values; PgDn is not.
    EXPECT_NE(readfile(path("guarded.img")), none);
    // The two refused keys must leave no trace in the state, so the picture is the one that PgDn
    // alone gives.
    EXPECT_EQ(readfile(path("guarded.img")), readfile(path("scale.img")));
}

TEST_F(Bezierplot, ConversionsRoundTripByteForByte) {
    for (const char* adapter : {"vga", "ega", "ega64"}) {
        SCOPED_TRACE(adapter);
        std::string a = path(adapter);
        // One run writes both files, so they show the same drawing and can serve as the originals
        // for both chains of conversions.
        ASSERT_EQ(run({"--adapter", adapter, "--renderer", "shade", "--img", a + ".img", "--png",
                       a + ".png"}),
                  0)
            << errors;
        ASSERT_EQ(run({"--adapter", adapter, "--img-to-png", a + ".img", a + "-back.png"}), 0)
            << errors;
        // The output has no dot and becomes "-back.IMG", the name read below.
        ASSERT_EQ(run({"--adapter", adapter, "--png-to-img", a + "-back.png", a + "-back"}), 0)
            << errors;
        // Compares whole files, not pixels, so it holds only while a drawn picture and a converted
        // one are encoded in the same way.
        EXPECT_EQ(readfile(a + "-back.png"), readfile(a + ".png"));
        EXPECT_EQ(readfile(a + "-back.IMG"), readfile(a + ".img"));
        // The second chain starts from the PNG, so each direction is also tried first on a file
        // that no conversion made.
        ASSERT_EQ(run({"--adapter", adapter, "--png-to-img", a + ".png", a + "-again.img"}), 0);
        ASSERT_EQ(run({"--adapter", adapter, "--img-to-png", a + "-again.img", a + "-again.png"}),
                  0);
        EXPECT_EQ(readfile(a + "-again.png"), readfile(a + ".png"));
    }
}

TEST_F(Bezierplot, BadOptionsGiveStatusTwo) {
    // Many rows sit just outside a range: --ulines refuses 0 and 1001, and --curvestep refuses
    // 0.0009 while 0.001 is taken. Others have the wrong form, a missing value or a combination
    // that is not allowed.
    const std::vector<std::vector<std::string>> cases = {
        {"--ulines", "0"},
        {"--ulines", "1001"},
        {"--ulines", "2.5"},
        {"--vlines", "-1"},
        {"--vlines", ""},
        {"--curvestep", "0"},
        {"--curvestep", "0.0009"},
        {"--curvestep", "10.5"},
        {"--curvestep", "nan"},
        {"--curvestep", "0.1x"},
        {"--color", "16"},
        {"--front", "-1"},
        {"--back", "blue"},
        {"--passes", "40000"},
        {"--renderer", "wire"},
        {"--adapter", "cga"},
        {"--keys", "Alt-F5 Banana"},
        {"--bogus"},
        {"picture.png"},
        {"--img"},
        {"--img", ""},
        {"--trace="},
        {"--png-to-img", "", "b.img"},
        {"--img-to-png", "in.img"},
        {"--img-to-png", "a.img", "b.png", "--renderer", "dots"},
        {"--help=yes"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        // An output is added so that a run with a good option would have something to save, and a
        // refusal can be put down to the row. A row that stops short of a value, such as --img
        // alone, is therefore followed by --png and the path, not by the end of the line.
        std::vector<std::string> withoutput = arguments;
        withoutput.push_back("--png");
        withoutput.push_back(path("never.png"));
        SCOPED_TRACE(arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : ""));
        EXPECT_EQ(run(withoutput), 2);
        EXPECT_NE(errors.find("bezierplot: "), std::string::npos) << errors;
        // The refusal must come before the output is created.
        EXPECT_FALSE(exists(path("never.png")));
    }
}

// The messages name the range, the option typed and a bad key word with its control bytes
// escaped, never more than an excerpt of it; a "--" ends the options.
TEST_F(Bezierplot, OptionMessagesSayWhatWasWrong) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* message;  // a part of the message on standard error
    } cases[] = {
        {{"--passes", "32768"},
         2,
         "invalid value '32768' for --passes: it takes a whole number from -32768 to 32767"},
        {{"--passes", " 5"}, 2, "invalid value ' 5'"},
        {{"--passes", "5 "}, 2, "invalid value '5 '"},
        {{"--ulines", " 5"}, 2, "invalid value ' 5'"},
        {{"--curvestep", " 0.5"}, 2, "invalid value ' 0.5'"},
        {{"--curvestep", "0.5 "}, 2, "invalid value '0.5 '"},
        {{"--help=x"}, 2, "option '--help' takes no value"},
        {{"--keys", "Esc \x1b]0;t\x07"}, 2, "unknown key '\\x1b]0;t\\x07' in --keys"},
        {{"--keys", "F1 " + std::string(120000, 'w')}, 2, "unknown key 'wwwwwwwwww"},
        {{"--", "--png", "x.png"}, 2, "unexpected argument '--png'"},
        {{"--adapter", "cga"}, 2, "invalid value 'cga' for --adapter: it takes vga, ega or ega64"},
        {{"--ulines", "5", "--"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] +
                     (c.arguments.size() > 1 ? " " + c.arguments[1].substr(0, 60) : ""));
        std::vector<std::string> arguments = c.arguments;
        // Puts x.png inside the test's folder, so that a run that did write it would leave it
        // where it is looked for and cleaned up.
        for (std::string& argument : arguments) {
            argument = argument == "x.png" ? path(argument) : argument;
        }
        // The row of 120000 letters is close to a limit: run() hands the whole command to the
        // shell as one argument, and Linux allows 131072 bytes for one argument with 4 KB pages. A
        // much longer word would fail in the shell before the program ran.
        EXPECT_EQ(run(arguments), c.status);
        // An empty message is found in any text, so the last row tests just the status and the
        // checks below.
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        // A raw escape byte would let an argument send commands to the user's terminal; the
        // message must show it as the four characters \x1b.
        EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
        EXPECT_LT(errors.size(), 200u) << "an input echoed whole";
        EXPECT_FALSE(exists(path("x.png")));
    }
}

TEST_F(Bezierplot, HelpAndVersion) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(output.find("--img-to-png IN OUT"), std::string::npos);
    EXPECT_EQ(run({"--version"}), 0);
    // Compares the whole output, so nothing else may be printed with the version.
    EXPECT_EQ(output, "bezierplot " BEZIER_VERSION "\n");
}

// Run bare it would save nothing, so it says how to use it, on standard error, and fails;
// a "--" that ends no options is no argument either.
TEST_F(Bezierplot, NoArgumentsShowsTheUsageAndFails) {
    const std::vector<std::string> bare[] = {{}, {"--"}};
    for (const std::vector<std::string>& arguments : bare) {
        SCOPED_TRACE(arguments.empty() ? "no arguments" : "only --");
        EXPECT_EQ(run(arguments), 2);
        // rfind from position 0 can match at the start alone, so this asks that the text begin
        // with the usage line.
        EXPECT_EQ(errors.rfind("Usage: bezierplot [OPTION]...\n", 0), 0u) << errors;
        EXPECT_NE(errors.find("--png FILE"), std::string::npos) << errors;
        EXPECT_EQ(output, "");
    }
}

// Failures give status 1 with a message naming the file, and never leave a half-written
// output or a temporary file behind; an older file of the output's name is kept as it was.
TEST_F(Bezierplot, BadFilesGiveStatusOneAndLeaveNothingHalfWritten) {
    ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
    // A folder under the completed name: --img box becomes box.IMG and runs into it.
    ASSERT_EQ(mkdir(path("box.IMG").c_str(), 0755), 0);
    ASSERT_EQ(run({"--adapter", "ega", "--img", path("ega.img"), "--png", path("ega.png")}), 0);
    ASSERT_EQ(run({"--img", path("vga.img")}), 0);
    // Each byte is a valid colour number, so the length alone is wrong.
    writefile(path("short.img"), std::string(1000, '\x01'));
    std::string withbig = readfile(path("vga.img"));
    // The value 32 is over 15, while the size stays right, so nothing but a check of the bytes can
    // refuse this image. Byte 700 is column 60 of the second row.
    withbig[700] = '\x20';
    writefile(path("colour.img"), withbig);
    writergbpng(path("rgb.png"));
    // Files that stand under the output names beforehand; a failed conversion must leave their
    // contents alone.
    writefile(path("old.png"), "old picture");
    writefile(path("old.IMG"), "old image");
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        // The name in the test's folder whose existence and contents must be the same after the
        // run.
        std::string output;
        // Failures met while reading the input give 1; the rows for an output that cannot be made
        // set 2.
        int status = 1;
    } cases[] = {
        {"missing image", {"--img-to-png", path("absent.img"), path("old.png")}, "old.png"},
        {"image named without dot", {"--img-to-png", path("absent"), path("old.png")}, "old.png"},
        {"folder as image", {"--img-to-png", path("folder"), path("old.png")}, "old.png"},
        {"short image", {"--img-to-png", path("short.img"), path("old.png")}, "old.png"},
        {"image byte over 15", {"--img-to-png", path("colour.img"), path("old.png")}, "old.png"},
        {"EGA image on VGA", {"--img-to-png", path("ega.img"), path("old.png")}, "old.png"},
        {"missing PNG", {"--png-to-img", path("absent.png"), path("old")}, "old.IMG"},
        {"folder as PNG", {"--png-to-img", path("folder"), path("old")}, "old.IMG"},
        {"not a PNG", {"--png-to-img", path("vga.img"), path("old")}, "old.IMG"},
        {"EGA PNG on VGA", {"--png-to-img", path("ega.png"), path("old")}, "old.IMG"},
        {"true-colour PNG", {"--png-to-img", path("rgb.png"), path("old")}, "old.IMG"},
        // An output that cannot be made is a bad option, found before anything is drawn.
        {"PNG into a folder", {"--png", path("folder")}, "folder", 2},
        {"image into a folder", {"--img", path("box")}, "box.IMG", 2},
        {"unwritable path", {"--png", path("absent/x.png")}, "absent/x.png", 2},
        {"unwritable image path", {"--img", path("absent/x")}, "absent/x.IMG", 2},
        {"unwritable trace", {"--trace", path("absent/t"), "--png", path("t.png")}, "t.png", 2},
        {"name too long", {"--png", path(std::string(300, 'n') + ".png")}, "t.png", 2},
        {"conversion into no folder",
         {"--img-to-png", path("vga.img"), path("absent/v.png")},
         "absent/v.png",
         2},
    };
    // Taken once, after the inputs are prepared: as no case may change the folder, the same
    // listing serves for each of them.
    std::set<std::string> before = folderentries(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string kept = readfile(path(c.output));
        bool existed = exists(path(c.output));
        EXPECT_EQ(run(c.arguments), c.status);
        EXPECT_NE(errors.find("bezierplot: "), std::string::npos) << errors;
        EXPECT_EQ(exists(path(c.output)), existed);
        EXPECT_EQ(readfile(path(c.output)), kept);
        EXPECT_EQ(folderentries(folder), before) << "a file was left behind";
        // A listing does not look into subfolders, so the two that stand in the way of an output
        // are checked here; 2 is "." and "..".
        EXPECT_EQ(folderentries(path("folder")).size(), 2u);
        EXPECT_EQ(folderentries(path("box.IMG")).size(), 2u);
    }
}

// A disk that fills up during the write: the file size limit stops the write part way.
TEST_F(Bezierplot, WriteThatRunsOutOfSpaceLeavesNoFile) {
    // Past its size limit a process gets SIGXFSZ, which would kill it. Ignored by the shell, the
    // signal stays ignored in the program, and the write fails with an error to be handled. The 50
    // blocks are 25600 or 51200 bytes, depending on the shell, well under the 307200 of the image.
    const std::string limit = "trap '' XFSZ; ulimit -f 50; ";
    // Made without the limit, as the PNG is the input of the conversion below.
    ASSERT_EQ(run({"--img", path("pic.img"), "--png", path("pic.png")}), 0);
    writefile(path("kept.IMG"), "kept");
    std::set<std::string> before = folderentries(folder);
    EXPECT_EQ(run({"--img", path("kept")}, limit), 1);
    EXPECT_NE(errors.find("kept.IMG"), std::string::npos) << errors;
    EXPECT_EQ(readfile(path("kept.IMG")), "kept");
    EXPECT_EQ(run({"--png-to-img", path("pic.png"), path("new.img")}, limit), 1);
    EXPECT_EQ(folderentries(folder), before);
}

// Output to a pipe or a device is written where it stands: the write-and-rename that keeps
// a regular file whole would put a plain file in the place of the pipe (or of /dev/full).
TEST_F(Bezierplot, PipesAndDevicesAreWrittenWhereTheyStand) {
    ASSERT_EQ(run({"--img", path("plain.img"), "--png", path("plain.png")}), 0);
    for (const char* name : {"pipe.png", "pipe.img"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(mkfifo(path(name).c_str(), 0644), 0);
        // Without O_NONBLOCK this open would wait for a writer that starts later. With the reader
        // in place, the program's own open for writing does not wait either.
        int reader = open(path(name).c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        // Nothing is read until run() returns, so a pipe smaller than the picture would block the
        // program for good. 1 << 20 is 1048576 bytes, enough for the 307200 of the image; the
        // usual 65536 is not.
        fcntl(reader, F_SETPIPE_SZ, 1 << 20);  // the whole image, with nobody reading yet
        std::string option = std::string(name) == "pipe.png" ? "--png" : "--img";
        EXPECT_EQ(run({option, path(name)}), 0) << errors;
        std::string received;
        char chunk[65536];
        ssize_t got = 0;
        // The program has ended and closed its side, so read gives what the pipe still holds and
        // then 0, and the loop ends without waiting.
        while ((got = read(reader, chunk, sizeof chunk)) > 0) {
            received.append(chunk, static_cast<size_t>(got));
        }
        close(reader);
        struct stat status;
        ASSERT_EQ(stat(path(name).c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe was replaced by a file";
        EXPECT_EQ(received, readfile(path(option == "--png" ? "plain.png" : "plain.img")));
    }
}

// A long run stopped by a quit signal ends soon, by that signal (a shell shows 130 for
// SIGINT), and leaves neither its outputs nor a temporary file.
TEST_F(Bezierplot, QuitSignalsEndALongRunAndLeaveNoFiles) {
    for (int signalnumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalnumber));
        std::string picture = path("long.png"), trace = path("long.trace");
        // Not done by run(): the child becomes the program itself, so the signal reaches it
        // directly and waitpid gives its own status, with no shell in between.
        pid_t child = fork();
        if (child == 0) {
            execl(BEZIER_BINARY_DIR "/bezierplot", "bezierplot", "--ulines", "1000", "--vlines",
                  "1000", "--curvestep", "0.001", "--renderer", "shade", "--png", picture.c_str(),
                  "--trace", trace.c_str(), static_cast<char*>(nullptr));
            // Reached if execl fails. _exit leaves without running the exit handlers or flushing
            // the buffers copied from the test program.
            _exit(127);
        }
        // The run has begun once its trace is being written (under a temporary name, or
        // without a name where the file system allows).
        auto begun = [&] { return folderentries(folder).size() > 2 || opensfilein(child, folder); };
        // Looks every 5 ms for about 10 seconds. A signal sent before an output was open would
        // prove nothing about the removal of the files.
        for (int waited = 0; !begun() && waited < 10000; waited += 5) {
            usleep(5000);
        }
        ASSERT_TRUE(begun()) << "the run never began";
        kill(child, signalnumber);
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child runs and its number once it has ended.
        // After about 30 seconds the child is killed and waited for, so that it does not outlive
        // the test.
        for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; waited += 10) {
            if (waited > 30000) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                ADD_FAILURE() << "the run went on after the signal";
                break;
            }
            usleep(10000);
        }
        // The program must die of the signal itself; an ordinary exit with status 130 would not
        // pass.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalnumber) << status;
        EXPECT_EQ(folderentries(folder).size(), 2u) << "a file was left behind";
        // Empties the folder for the next signal, even if this one left files. The patterns stand
        // outside the quotes so that the shell expands them, and the second is needed because *
        // skips names that begin with a dot.
        std::string command = "rm -f " + shellword(folder) + "/* " + shellword(folder) + "/.p*";
        ASSERT_EQ(system(command.c_str()), 0);
    }
}

// A PNG that declares a huge picture is refused from its header, before 64 MB are decoded:
// its picture data are a few bytes of nonsense, so decoding would fail with another message.
TEST_F(Bezierplot, HugePngIsRefusedFromItsHeader) {
    FILE* file = fopen(path("huge.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_infop info = nullptr;
    png_structp png = startpng(file, &info, 8192, 8192, 4, PNG_COLOR_TYPE_PALETTE);
    png_color colours[16] = {};
    // A palette picture must have its palette before the picture data; 16 entries fit the depth of
    // 4 bits, and their colours do not matter here.
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    std::vector<png_byte> row(4096, 0);
    // png_write_chunk adds the length and the CRC, so the chunk itself is well formed, but its 16
    // zero bytes are no valid compressed stream. The file ends here, without the closing chunk.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), row.data(), 16);
    png_destroy_write_struct(&png, &info);
    fclose(file);
    EXPECT_EQ(run({"--png-to-img", path("huge.png"), path("huge")}), 1);
    // The whole message is compared: it must speak of the size, and an error from the decoder
    // would show that the reader had gone past the header.
    EXPECT_EQ(errors, "bezierplot: cannot read " + path("huge.png") +
                          ": it is 8192 x 8192, not the 640 x 480 of the screen\n");
    EXPECT_FALSE(exists(path("huge.IMG")));
}

// Counts how often word stands in text. The search goes on one character after each match, so
// overlapping matches count too.
size_t occurrences(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        count = count + 1;
    }
    return count;
}

// Messages name the file the user named, once, and never a temporary name.
TEST_F(Bezierplot, MessagesNameTheFileOnce) {
    ASSERT_EQ(run({"--png", path("good.png")}), 0);
    std::string bytes = readfile(path("good.png"));
    // The signature takes 8 bytes and the chunk's length and type 8 more, so the header's data
    // begin at byte 16 with the width, and byte 20 is the first of the height. The stored CRC
    // still belongs to the old value.
    bytes[20] = static_cast<char>(bytes[20] ^ 1);  // inside the header, so its CRC fails
    writefile(path("crc.png"), bytes);
    EXPECT_EQ(run({"--png-to-img", path("crc.png"), path("crc.IMG")}), 1);
    EXPECT_EQ(errors, "bezierplot: cannot read " + path("crc.png") + ": IHDR: CRC error\n");
    // A disk that fills up: a tiny file system of its own where one can be mounted, else a
    // file size limit (its signal ignored, as a full disk sends none).
    std::string small = path("small");
    ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
    // A trial mount in a mount namespace of its own, which goes away with the shell, so there is
    // nothing to unmount. Without the rights for it the command fails and the size limit is used.
    bool mountable = system(("unshare -m sh -c 'mount -t tmpfs -o size=8k tmpfs " +
                             shellword(small) + "' 2>/dev/null")
                                .c_str()) == 0;
    for (const char* option : {"--img", "--png"}) {
        SCOPED_TRACE(option);
        std::string name = small + (std::string(option) == "--img" ? "/o.IMG" : "/o.png");
        std::vector<std::string> arguments = {"--renderer", "shade", option, name};
        int status = 0;
        if (mountable) {
            // run() appends the quoted program and its arguments after this script, where sh takes
            // them as $0 and $@, and exec starts them inside the namespace. head fills the file
            // system first, and the ";" lets the script go on after head fails. The quoted path
            // closes and reopens the script's own quotes, which works as long as the path has no
            // spaces or special characters.
            std::string command = "unshare -m sh -c 'mount -t tmpfs -o size=8k tmpfs " +
                                  shellword(small) + " && head -c 1M /dev/zero >" +
                                  shellword(small) + "/fill 2>/dev/null; exec \"$0\" \"$@\"' ";
            status = run(arguments, command);
            EXPECT_NE(errors.find(name + ": No space left on device"), std::string::npos) << errors;
        } else {
            // One block is 512 or 1024 bytes, and the limit holds for the file with standard error
            // as well, so the message has to fit in it too.
            status = run(arguments, "trap '' XFSZ; ulimit -f 1; ");
            EXPECT_NE(errors.find(name + ": File too large"), std::string::npos) << errors;
        }
        EXPECT_EQ(status, 1);
        // Both output names begin with "o.", so one match means that the file is named once.
        EXPECT_EQ(occurrences(errors, "o."), 1u) << errors;
        EXPECT_EQ(errors.find(".part"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("tmp-"), std::string::npos) << errors;
    }
}

// The trace is one of bezierplot's outputs: written whole or not at all (status 1), and
// never over an input or another output.
TEST_F(Bezierplot, TraceThatCannotBeWrittenFailsTheRunAndTouchesNoInput) {
    // /dev/full can be opened but refuses each write for lack of space, so the failure comes
    // during the run and gives 1, not the 2 of a name refused at the start.
    EXPECT_EQ(run({"--trace", "/dev/full", "--png", path("t.png")}), 1);
    EXPECT_NE(errors.find("cannot write the trace file '/dev/full'"), std::string::npos);
    // The 8 blocks are at most 8192 bytes. The dots trace has 888 putpixel lines of at least 10
    // bytes, 8880 in all, so it cannot fit.
    EXPECT_EQ(
        run({"--renderer", "dots", "--trace", path("cut.trace")}, "trap '' XFSZ; ulimit -f 8; "),
        1);
    EXPECT_FALSE(exists(path("cut.trace"))) << "a partial trace was left behind";
    // Written as in.IMG. The cases below name it both ways, because the completed name is the one
    // that must be compared.
    ASSERT_EQ(run({"--img", path("in")}), 0);
    ASSERT_EQ(run({"--png", path("in.png")}), 0);
    std::string image = readfile(path("in.IMG"));
    std::set<std::string> before = folderentries(folder);
    const struct {
        const char* what;
        std::vector<std::string> arguments;
    } cases[] = {
        {"trace over the image",
         {"--img-to-png", path("in.IMG"), path("o.png"), "--trace", path("in.IMG")}},
        {"trace over the image without .IMG",
         {"--img-to-png", path("in"), path("o.png"), "--trace", path("in.IMG")}},
        {"output over the input", {"--png-to-img", path("in.png"), path("in.png")}},

        {"two outputs in one file", {"--png", path("same"), "--trace", path("same")}},
        {"the input by another path", {"--img-to-png", path("in"), folder + "/./in.IMG"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Status 2 means that the clash is found from the names, before an output could damage the
        // input.
        EXPECT_EQ(run(c.arguments), 2);
        EXPECT_NE(errors.find("bezierplot: "), std::string::npos);
        EXPECT_EQ(readfile(path("in.IMG")), image);
        EXPECT_EQ(folderentries(folder), before);
    }
}

// "-" and a name of a device or a pipe are written where they stand, without ".IMG".
TEST_F(Bezierplot, ImageToStandardOutputIsWrittenThere) {
    ASSERT_EQ(run({"--img", path("plain.img")}), 0);
    std::set<std::string> before = folderentries(folder);
    for (const char* name : {"/dev/stdout", "-"}) {
        for (const char* sink : {" | cat >piped", " >piped"}) {  // a pipe, a file
            SCOPED_TRACE(std::string(name) + sink);
            // run() sends standard output to a file of its own, so the command is built here. It
            // runs inside the folder, so that a file wrongly created as "-" or "-.IMG" would show
            // in the listing below.
            std::string command = "cd " + shellword(folder) + " && " +
                                  shellword(std::string(BEZIER_BINARY_DIR) + "/bezierplot") +
                                  " --img " + name + sink;
            ASSERT_EQ(system(command.c_str()), 0);
            // With the pipe, the status checked above is that of cat, so it is this comparison
            // that shows whether the program did its part. It also fails if anything but the image
            // is printed.
            EXPECT_EQ(readfile(path("piped")), readfile(path("plain.img")));
            unlink(path("piped").c_str());
            EXPECT_EQ(folderentries(folder), before);
            EXPECT_FALSE(exists("/dev/stdout.IMG"));
        }
    }
    EXPECT_EQ(completedimagename("/dev/null"), "/dev/null");
    EXPECT_EQ(completedimagename("-"), "-");
}

TEST(BezierplotOptions, CompletedImageNameFollowsSaveimage) {
    EXPECT_EQ(completedimagename("PIC"), "PIC.IMG");
    EXPECT_EQ(completedimagename("PIC.DAT"), "PIC.DAT");
    // A dot at the end is enough to keep the name as it is.
    EXPECT_EQ(completedimagename("PIC."), "PIC.");
    // The dot may also stand in a folder's name: the whole path is searched, not just its last
    // part.
    EXPECT_EQ(completedimagename("a.d/PIC"), "a.d/PIC");
}

TEST(BezierplotOptions, ValuesAreStoredAsGiven) {
    const char* arguments[] = {"bezierplot",  "--renderer=shade",
                               "--front",     "3",
                               "--back",      "0",
                               "--passes",    "-7",
                               "--ulines",    "1",
                               "--vlines",    "1000",
                               "--curvestep", "0.001",
                               "--keys",      "F1 Alt-F1"};
    plotoptions options;
    // The 16 words are the program's name, --renderer=shade and seven pairs of option and value.
    // The array has no null at its end, so the parser must keep to the count, and it must not
    // write into the words, which are literals. The result -1 means that the options are good and
    // the run may go on.
    ASSERT_EQ(parseplotoptions(16, const_cast<char**>(arguments), &options), -1);
    EXPECT_EQ(options.renderer, renderershade);
    EXPECT_EQ(options.frontcolor, 3);
    EXPECT_EQ(options.backcolor, 0);
    EXPECT_EQ(options.passes, -7);
    EXPECT_EQ(options.ulines, 1);
    EXPECT_EQ(options.vlines, 1000);
    // An exact comparison works because the text and the literal round to the same double.
    EXPECT_EQ(options.curvestep, 0.001);
    // Each of these keys is stored as two bytes, a 0 and then its code: 59 for F1 and 104 for
    // Alt-F1.
    EXPECT_EQ(options.keycodes, (std::vector<uint8_t>{0, 59, 0, 104}));
}

}  // namespace
