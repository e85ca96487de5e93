/*
 * Runs saveimage and loadimage against real files in a temporary folder and checks the returned 1
 * or 0, the bytes on disk and the pixels on screen. The fixture opens a VGA screen before each
 * test, and the tests draw on it with putpixel and read it back through screenpixels. That screen
 * is global state of the device layer, so a test that wants another adapter must close the current
 * screen before opening the next. Both calls may extend the file name in the caller's buffer,
 * which is why names travel in writable buffers with spare room.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/graphics.h"
#include "image/image.h"
#include "tests/headlessscreen.h"
#include "tests/testfiles.h"

// Screen image files, saved from and loaded onto the headless device.

namespace {

class ImageFiles : public ::testing::Test {
   protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/imagefilesXXXXXX";  // no dot: the folder must not stop completion
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        openscreen(adaptervga);
    }
    void TearDown() override {
        closescreen();
        std::string command = "rm -rf " + folder;
        ASSERT_EQ(system(command.c_str()), 0);
    }
    // A fatal assertion in a helper returns only from that helper, so the outcome is read from
    // HasFatalFailure. The flag stays false after a failed start, and closescreen then leaves the
    // device alone.
    void openscreen(adapterkind adapter) {
        openheadlessscreen(headlesssettings(adapter));
        open = !HasFatalFailure();
    }
    // Clearing the flag makes a second call harmless: a test can close the screen itself and
    // TearDown still calls this.
    void closescreen() {
        if (open) {
            closegraph();
            stopdevice();
            open = false;
        }
    }
    int width() const { return getmaxx() + 1; }
    int height() const { return getmaxy() + 1; }
    int16_t at(int x, int y) const { return screenpixels()[static_cast<size_t>(y) * width() + x]; }
    // Returns a copy, so a snapshot outlives later drawing and even the closing of the screen.
    std::vector<uint8_t> screen() const {
        return std::vector<uint8_t>(screenpixels(), screenpixels() + width() * height());
    }
    // A picture in which every pixel differs from its neighbours and no colour is 0 only.
    void paintpattern() {
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                // A step right changes the colour by 7 and a step down by 3, modulo 16, so a
                // picture shifted by one column or one row cannot compare equal.
                putpixel(x, y, (x * 7 + y * 3) % 16);
            }
        }
    }
    void fill(int16_t color) {
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                putpixel(x, y, color);
            }
        }
    }
    int16_t save(const std::string& name) {
        std::vector<char> buffer(name.begin(), name.end());
        // Five more bytes hold ".IMG" and its terminator, the most that completion adds.
        buffer.resize(name.size() + 5, '\0');
        return saveimage(buffer.data(), buffer.size());
    }
    int16_t load(const std::string& name) {
        std::vector<char> buffer(name.begin(), name.end());
        buffer.resize(name.size() + 5, '\0');
        return loadimage(buffer.data(), buffer.size());
    }

    std::string folder;
    bool open = false;
};

struct completioncase {
    const char* name;
    const char* completed;
};

TEST_F(ImageFiles, NameWithoutDotGetsImgBothWays) {
    const completioncase cases[] = {
        {"/PIC", "/PIC.IMG"},
        {"/PIC.DAT", "/PIC.DAT"},
        {"/PIC.", "/PIC."},
        {"/dir.d/PIC", "/dir.d/PIC"},  // the dot of the folder counts
    };
    ASSERT_EQ(mkdir((folder + "/dir.d").c_str(), 0755), 0);
    paintpattern();
    for (const completioncase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = folder + c.name;
        std::vector<char> buffer(name.begin(), name.end());
        buffer.resize(name.size() + 5, '\0');
        ASSERT_EQ(saveimage(buffer.data(), buffer.size()), 1);
        EXPECT_EQ(std::string(buffer.data()), folder + c.completed);
        EXPECT_EQ(readfile(folder + c.completed).size(), 307200u);

        // Loading starts from the uncompleted name again, so it finds the saved file only if it
        // completes the name the same way.
        std::vector<char> again(name.begin(), name.end());
        again.resize(name.size() + 5, '\0');
        ASSERT_EQ(loadimage(again.data(), again.size()), 1);
        EXPECT_EQ(std::string(again.data()), folder + c.completed);
    }
    EXPECT_FALSE(exists(folder + "/dir.d/PIC.IMG"));
}

TEST_F(ImageFiles, CompletionNeverWritesPastTheBuffer) {
    std::string name = folder + "/PIC";
    // Room for the name but not for all of ".IMG" and the terminator: refused, nothing opened.
    for (size_t room = 0; room < 5; ++room) {
        SCOPED_TRACE(room);
        std::vector<char> buffer(name.size() + room + 8, '#');
        // With room 0 the terminator is left out and '#' follows the name, so the end of the name
        // can be found only from the size passed. With room 4 ".IMG" alone would fit, but its
        // terminator would not.
        memcpy(buffer.data(), name.c_str(), name.size() + (room > 0 ? 1 : 0));
        size_t size = name.size() + room;
        EXPECT_EQ(saveimage(buffer.data(), size), 0);
        EXPECT_EQ(loadimage(buffer.data(), size), 0);
        EXPECT_EQ(std::string(buffer.data(), name.size()), name);
        EXPECT_EQ(buffer[size], '#') << "a byte beyond the buffer was written";
        EXPECT_FALSE(exists(folder + "/PIC.IMG"));
        EXPECT_FALSE(exists(name));
    }
    // A name with a dot needs no room at all.
    std::string dotted = folder + "/PIC.DAT";
    std::vector<char> exact(dotted.begin(), dotted.end());
    exact.push_back('\0');
    EXPECT_EQ(saveimage(exact.data(), exact.size()), 1);
    EXPECT_EQ(readfile(dotted).size(), 307200u);
}

TEST_F(ImageFiles, CompletionHappensEvenWhenOpeningFails) {
    std::string name = folder + "/missing/PIC";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.resize(name.size() + 5, '\0');
    EXPECT_EQ(saveimage(buffer.data(), buffer.size()), 0);
    EXPECT_EQ(std::string(buffer.data()), name + ".IMG");
    // The first buffer already ends in ".IMG", so loading needs a fresh one to show its own
    // completion.
    std::vector<char> other(name.begin(), name.end());
    other.resize(name.size() + 5, '\0');
    EXPECT_EQ(loadimage(other.data(), other.size()), 0);
    EXPECT_EQ(std::string(other.data()), name + ".IMG");
}

TEST_F(ImageFiles, SavedFileIsRowsFromTheTop) {
    paintpattern();
    // Four distinct colours mark the corners of the layout: offset y * 640 + x gives 639 for the
    // end of the top row, 640 for the start of the second and 479 * 640 + 639 = 307199 for the
    // last pixel.
    putpixel(0, 0, 9);
    putpixel(639, 0, 10);
    putpixel(0, 1, 11);
    putpixel(639, 479, 12);
    ASSERT_EQ(save(folder + "/screen.img"), 1);
    std::string bytes = readfile(folder + "/screen.img");
    ASSERT_EQ(bytes.size(), 307200u);
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[639], 10);
    EXPECT_EQ(bytes[640], 11);
    EXPECT_EQ(bytes[307199], 12);
    std::vector<uint8_t> pixels = screen();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bytes.begin(),
                           [](uint8_t p, char b) { return p == static_cast<uint8_t>(b); }));
}

TEST_F(ImageFiles, FileLengthFollowsTheAdapter) {
    const struct {
        adapterkind adapter;
        // One byte per pixel at 640 across: 480, 350 and 200 rows. The lengths shrink while the
        // file name stays the same, so each save must also drop the tail of the longer file before
        // it.
        size_t length;
    } cases[] = {{adaptervga, 307200}, {adapterega, 224000}, {adapterega64, 128000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        closescreen();
        openscreen(c.adapter);
        ASSERT_EQ(save(folder + "/size.img"), 1);
        EXPECT_EQ(readfile(folder + "/size.img").size(), c.length);
    }
}

TEST_F(ImageFiles, SaveThenLoadChangesNoPixel) {
    paintpattern();
    std::vector<uint8_t> before = screen();
    ASSERT_EQ(save(folder + "/same.img"), 1);
    // Wiping the screen makes the comparison depend on the load. Pixels of colour 0 would match
    // here even if skipped; the loading cases below, on a background of 6, cover those.
    fill(0);
    ASSERT_EQ(load(folder + "/same.img"), 1);
    EXPECT_EQ(screen(), before);
}

// Loading paints over the picture in place: what the file does not reach keeps its colour,
// and colour 0 is painted like any other.
struct loadcase {
    const char* what;
    // The cases pass explicit lengths, because a zero byte would otherwise end the literal early.
    std::string bytes;
    std::vector<uint8_t> painted;  // the colours the first pixels get
};

TEST_F(ImageFiles, LoadingPaintsOnlyWhatTheFileHolds) {
    // The low four bits turn 0x1f into 15 and 0xa5 into 5. Byte 0xff is not masked to 15 but stops
    // the load, so the 4 and 5 after it are never painted.
    const loadcase cases[] = {
        {"empty file", std::string(), {}},
        {"short file", std::string("\x00\x01\x0f", 3), {0, 1, 15}},
        {"byte 255 ends it", std::string("\x03\xff\x04\x05", 4), {3}},
        {"bytes 16 to 254 keep their low four bits",
         std::string("\x10\x1f\x80\xfe\xa5", 5),
         {0, 15, 0, 14, 5}},
    };
    for (const loadcase& c : cases) {
        SCOPED_TRACE(c.what);
        // Colour 6 appears in none of the expected results, so an untouched pixel cannot be
        // mistaken for a painted one.
        fill(6);
        writefile(folder + "/part.img", c.bytes);
        ASSERT_EQ(load(folder + "/part.img"), 1);
        for (size_t i = 0; i < c.painted.size(); ++i) {
            EXPECT_EQ(at(static_cast<int>(i), 0), c.painted[i]) << "pixel " << i;
        }
        std::vector<uint8_t> pixels = screen();
        EXPECT_TRUE(std::all_of(pixels.begin() + c.painted.size(), pixels.end(),
                                [](uint8_t p) { return p == 6; }));
    }
}

TEST_F(ImageFiles, RowsAreLaidOutByTheWidthInForce) {
    // A second row of a file starts at x = 0 of the next screen row.
    fill(6);
    // One full row of 640 bytes and a single byte more, which must land at (0, 1) and leave (1, 1)
    // alone.
    std::string bytes(641, '\x02');
    bytes[640] = '\x07';
    writefile(folder + "/rows.img", bytes);
    ASSERT_EQ(load(folder + "/rows.img"), 1);
    EXPECT_EQ(at(639, 0), 2);
    EXPECT_EQ(at(0, 1), 7);
    EXPECT_EQ(at(1, 1), 6);
}

TEST_F(ImageFiles, VgaFileOnEgaScreenShowsItsTopRows) {
    paintpattern();
    std::vector<uint8_t> vga = screen();
    ASSERT_EQ(save(folder + "/vga.img"), 1);
    closescreen();
    openscreen(adapterega);
    ASSERT_EQ(load(folder + "/vga.img"), 1);
    std::vector<uint8_t> ega = screen();
    ASSERT_EQ(ega.size(), 224000u);
    // Both screens are 640 wide, so the first 224000 bytes are the same 350 rows on each; the
    // file's other 130 rows have nowhere to go.
    EXPECT_TRUE(std::equal(ega.begin(), ega.end(), vga.begin()));
}

TEST_F(ImageFiles, RowsBeyondTheScreenAreIgnoredUntilTheRowNumberWraps) {
    // 65,536 rows of colour 0 (a sparse file), then three pixels of colour 7: the row number
    // keeps its low 16 bits, so those land on the top row again.
    fill(6);
    std::string path = folder + "/tall.img";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ftruncate(fileno(file), 65536L * 640), 0);
    // ftruncate lengthens the file without moving the stream's position, so without this seek the
    // three bytes would overwrite the start.
    ASSERT_EQ(fseek(file, 0, SEEK_END), 0);
    fputs("\x07\x07\x07", file);
    fclose(file);
    ASSERT_EQ(load(path), 1);
    EXPECT_EQ(at(0, 0), 7);
    EXPECT_EQ(at(2, 0), 7);
    // The 0 here comes from the first pass over the top row, which replaced the 6; the wrapped row
    // 65536 holds only three pixels.
    EXPECT_EQ(at(3, 0), 0);
    EXPECT_EQ(at(639, 479), 0);
}

TEST_F(ImageFiles, FailedWriteReportsZero) {
    if (!exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    // The name needs a dot to be used as it stands, so the full device is reached by a link.
    std::string name = folder + "/full.img";
    // Opening /dev/full succeeds and writing to it fails for lack of space, so this reaches the
    // write error and not the open error. Removing the folder later deletes only the link.
    ASSERT_EQ(symlink("/dev/full", name.c_str()), 0);
    paintpattern();
    EXPECT_EQ(save(name), 0);
}

TEST_F(ImageFiles, UnopenableFilesReportZeroAndDrawNothing) {
    paintpattern();
    std::vector<uint8_t> before = screen();
    EXPECT_EQ(load(folder + "/absent.img"), 0);
    EXPECT_EQ(save(folder + "/absent/x.img"), 0);
    EXPECT_EQ(screen(), before);
}

}  // namespace
