#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/backend.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/internal.h"
#include "device/keys/keyboard.h"
#include "device/png.h"
#include "tests/capture.h"
#include "tests/headlessscreen.h"
#include "tests/testbackend.h"

// The keyboard and key scripts.

namespace {

// ---- Keys -------------------------------------------------------------------------------

TEST(keyscript, NamesGiveTheCodesGetchWouldGive) {
    const struct {
        const char* script;
        std::vector<uint8_t> codes;
    } cases[] = {
        {"F1 f10 Shift-F1 shift-f10 CTRL-F1 Ctrl-F10 alt-f1 Alt-F10",
         {0, 59, 0, 68, 0, 84, 0, 93, 0, 94, 0, 103, 0, 104, 0, 113}},
        {"Up Down Left Right PgUp PgDn Home End Ins Del",
         {0, 72, 0, 80, 0, 75, 0, 77, 0, 73, 0, 81, 0, 71, 0, 79, 0, 82, 0, 83}},
        {"esc ENTER Tab Backspace space", {27, 13, 9, 8, 32}},
        {"  a\tZ\n; ~ !  ", {'a', 'Z', ';', '~', '!'}},
        {"", {}},
        {"Alt-F5 Ctrl-F5 p", {0, 108, 0, 98, 'p'}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> codes;
        std::string bad;
        EXPECT_EQ(parsekeyscript(c.script, &codes, &bad), 1) << c.script;
        EXPECT_EQ(codes, c.codes) << c.script;
    }
}

TEST(keyscript, AWordThatIsNoKeyIsNamed) {
    const char* cases[][2] = {{"F1 F11 Esc", "F11"},    {"Ctrl-F0", "Ctrl-F0"}, {"up ab", "ab"},
                              {"\xc3\xa9", "\xc3\xa9"}, {"Meta-F1", "Meta-F1"}, {"F", nullptr}};
    for (const auto& c : cases) {
        std::vector<uint8_t> codes;
        std::string bad;
        EXPECT_EQ(parsekeyscript(c[0], &codes, &bad), c[1] == nullptr ? 1 : 0) << c[0];
        if (c[1] != nullptr) {
            EXPECT_EQ(bad, c[1]);
        }
    }
    devicesettings settings = headlesssettings(adaptervga, "Esc Hyper");
    std::string message;
    std::string out =
        capture(1, [&] { message = capture(2, [&] { EXPECT_EQ(startdevice(settings), 2); }); });
    EXPECT_NE(message.find("'Hyper'"), std::string::npos) << message;
    EXPECT_EQ(out, "");
}

// A session written down as words (the web page's shared link) must replay the same codes:
// every key a word names, and every code of one byte, back to a word and through the parser.
TEST(keyscript, EveryKeyWrittenAsAWordParsesBackToItsCodes) {
    int named = 0;
    for (int first = 0; first < 256; first++) {
        for (int second = 0; second < (first == 0 ? 256 : 1); second++) {
            std::string word = keyscriptword(static_cast<int16_t>(first),
                                             static_cast<int16_t>(first == 0 ? second : -1));
            if (word.empty()) {
                continue;
            }
            named++;
            std::vector<uint8_t> codes;
            std::string bad;
            ASSERT_EQ(parsekeyscript(word.c_str(), &codes, &bad), 1) << word;
            std::vector<uint8_t> expected = {static_cast<uint8_t>(first)};
            if (first == 0) {
                expected.push_back(static_cast<uint8_t>(second));
            }
            EXPECT_EQ(codes, expected) << word;
        }
    }
    // The printable characters, Esc, Enter, Tab, Backspace, Space, the 40 function keys and
    // the ten cursor and page keys.
    EXPECT_EQ(named, 94 + 5 + 40 + 10);
    EXPECT_EQ(keyscriptword(0, 73), "Pgup");
    EXPECT_EQ(keyscriptword(0, 108), "Alt-F5");
    EXPECT_EQ(keyscriptword(200, -1), "");
    EXPECT_EQ(keyscriptword(0, 1), "");
}

TEST(keyboard, ScriptThenEscForever) {
    ASSERT_EQ(startdevice(headlesssettings(adaptervga, "a Alt-F9")), -1);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 112);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(getch(), 27);
    stopdevice();
}

TEST(keyboard, StandardInputBytesAreCodesAndItsEndIsEsc) {
    pipedinput input(std::string("q\0;\xff", 4));
    ASSERT_EQ(startdevice(headlesssettings()), -1);
    EXPECT_EQ(getch(), 'q');
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");  // headless: still standard input
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), ';');
    EXPECT_EQ(getch(), 255);
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(getch(), 27);
    stopdevice();
}

TEST(keyboard, AKeyOfTwoCodesOnStandardInputCompletesOneFrame) {
    std::string folder = scratchfolder() + "/inputpair";
    pipedinput input(std::string("\0;\0<", 4));
    devicesettings settings = headlesssettings();
    settings.framesdir = folder.c_str();
    ASSERT_EQ(startdevice(settings), -1);
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), ';');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), '<');
    EXPECT_EQ(access((folder + "/frame-0002.png").c_str(), F_OK), 0);
    EXPECT_NE(access((folder + "/frame-0003.png").c_str(), F_OK), 0);
    EXPECT_EQ(getch(), 27);
    stopdevice();
}

TEST(keyboard, PendingSecondCodeOutlivesTheChangeOfKeySource) {
    // The key script's F1 is read by the help screen in text mode, its second code by the
    // first read of the key loop in graphics; only that read completes no frame.
    std::string folder = scratchfolder() + "/pending";
    devicesettings settings = headlesssettings(adaptervga, "F1 F2");
    settings.framesdir = folder.c_str();
    ASSERT_EQ(startdevice(settings), -1);
    EXPECT_EQ(getch(), 0);
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(getch(), 59);
    EXPECT_NE(access((folder + "/frame-0001.png").c_str(), F_OK), 0);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(access((folder + "/frame-0001.png").c_str(), F_OK), 0);
    EXPECT_EQ(getch(), 60);
    EXPECT_NE(access((folder + "/frame-0002.png").c_str(), F_OK), 0);
    stopdevice();
}

// The tests' backend counts the frames shown and hands out the keys given to it.
TEST(keyboard, BackendKeysAndFramesWithASourceChangeBetweenTheTwoCodes) {
    pipedinput input("zy");
    devicesettings settings = headlesssettings();
    settings.device = "window";
    ASSERT_EQ(startdevice(settings), -1);
    overridebackend(&testbackend);
    testbackendseen.keys = {'a', keyextended + 108, keyextended + 59};
    testbackendseen.presents = 0;
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(getch(), 'a');  // from the backend, not standard input
    EXPECT_EQ(testbackendseen.presents, 1);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(testbackendseen.presents, 2);
    EXPECT_EQ(getch(), 108);  // handed over: no frame shown
    EXPECT_EQ(testbackendseen.presents, 2);
    EXPECT_EQ(getch(), 0);
    closegraph();
    EXPECT_EQ(getch(), 59);  // the second code survives the return to the console
    EXPECT_EQ(getch(), 'z');
    initgraph(&driver, &mode, "");
    EXPECT_EQ(getch(), 27);  // the backend's keyquit: Esc from now on, whatever the source
    closegraph();
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(testbackendseen.presents, 4);
    overridebackend(nullptr);
    stopdevice();
}

TEST(keyboard, FramesAreWrittenEachTimeAKeyIsAwaitedInGraphics) {
    std::string folder = scratchfolder() + "/frames";
    devicesettings settings = headlesssettings(adapterega, "a b");
    settings.framesdir = folder.c_str();
    ASSERT_EQ(startdevice(settings), -1);
    getch();  // text mode: no frame
    int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    putpixel(3, 4, 10);
    getch();
    cleardevice();
    putpixel(5, 6, 12);
    getch();
    closegraph();
    getch();
    stopdevice();
    std::vector<uint8_t> pixels;
    int16_t width = 0, height = 0;
    std::string error;
    ASSERT_EQ(readscreenpng((folder + "/frame-0001.png").c_str(), &pixels, &width, &height, &error),
              1)
        << error;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 350);
    EXPECT_EQ(pixels[4 * 640 + 3], 10);
    ASSERT_EQ(readscreenpng((folder + "/frame-0002.png").c_str(), &pixels, &width, &height, &error),
              1);
    EXPECT_EQ(pixels[4 * 640 + 3], 0);
    EXPECT_EQ(pixels[6 * 640 + 5], 12);
    EXPECT_NE(access((folder + "/frame-0003.png").c_str(), F_OK), 0);
}

}  // namespace
