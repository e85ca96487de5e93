#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/backend.h"
#include "device/choice.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/keys/keyscript.h"
#include "device/keys/pckeys.h"
#include "device/keys/terminaldecoder.h"
#include "device/keys/termkeys.h"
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
    // A word with control bytes in it is shown escaped, never sent to the terminal as it is.
    settings = headlesssettings(adaptervga, "Esc \x1b]0;title\x07\x1b[2J");
    out = capture(1, [&] { message = capture(2, [&] { EXPECT_EQ(startdevice(settings), 2); }); });
    EXPECT_NE(message.find("'\\x1b]0;title\\x07\\x1b[2J'"), std::string::npos) << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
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
    EXPECT_EQ(keyscriptword(0, 73), "PgUp");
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

// ---- The table of named keys ---------------------------------------------------------------

TEST(pckeys, EveryNameAndEveryCodeStandsOnce) {
    std::set<std::string> names;
    std::set<std::pair<int, int>> codes;
    for (const pckey& key : pckeys) {
        EXPECT_TRUE(names.insert(key.name).second) << key.name;
        EXPECT_TRUE(codes.insert({key.first, key.second}).second) << key.name;
        EXPECT_TRUE((key.first == 0) != (key.second == 0)) << key.name;
    }
}

// Every word a key script takes gives the codes of its row, and no other row is a word.
TEST(pckeys, TheScriptWordsAreTheRowsMarkedSo) {
    for (const pckey& key : pckeys) {
        std::vector<uint8_t> codes;
        std::string bad;
        int16_t parsed = parsekeyscript(key.name, &codes, &bad);
        ASSERT_EQ(parsed, key.scriptword ? 1 : 0) << key.name;
        if (key.scriptword) {
            std::vector<uint8_t> expected = {key.first};
            if (key.first == 0) {
                expected.push_back(key.second);
            }
            EXPECT_EQ(codes, expected) << key.name;
        }
    }
}

// The terminal decoder gives each function key of the table the table's code, whatever the
// modifier, in the xterm forms.
TEST(pckeys, TheTerminalDecoderGivesTheTablesFunctionKeys) {
    const char* const tildes[] = {"", "", "", "", "15", "17", "18", "19", "20", "21", "23", "24"};
    const struct {
        const char* prefix;
        int parameter;
    } modifiers[] = {{"", 1}, {"Shift-", 2}, {"Alt-", 3}, {"Ctrl-", 5}};
    for (const auto& modifier : modifiers) {
        for (int f = 1; f <= 12; f++) {
            std::string name = modifier.prefix + std::string("F") + std::to_string(f);
            std::string sequence =
                f <= 4 ? "\x1b[1;" + std::to_string(modifier.parameter) + char('P' + f - 1)
                       : "\x1b[" + std::string(tildes[f - 1]) + ";" +
                             std::to_string(modifier.parameter) + "~";
            keydecoder decoder;
            startkeydecoder(&decoder, keyfamilyxterm);
            for (char byte : sequence) {
                decodekeybyte(&decoder, static_cast<uint8_t>(byte));
            }
            ASSERT_NE(pckeyrow(name.c_str()), nullptr) << name;
            EXPECT_EQ(nextdecodedkey(&decoder), keyextended + pckeyrow(name.c_str())->second)
                << name;
            EXPECT_EQ(nextdecodedkey(&decoder), keynone) << name;
        }
    }
}

// A 0 and the code after it are one key; a 0 at the end is the key 0; the end stays the end.
TEST(pckeys, AZeroAndTheCodeAfterItAreOneKey) {
    const struct {
        std::vector<int> codes;
        std::vector<int> keys;
    } cases[] = {
        {{}, {}},
        {{'a', 27}, {'a', 27}},
        {{0, 59, 'x'}, {keyextended + 59, 'x'}},
        {{0, 0, 0, 27}, {keyextended + 0, keyextended + 27}},
        {{'q', 0}, {'q', 0}},
    };
    for (const auto& c : cases) {
        size_t at = 0;
        auto next = [&]() { return at < c.codes.size() ? c.codes[at++] : -1; };
        std::vector<int> keys;
        for (int key = readpckey(next); key >= 0; key = readpckey(next)) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(readpckey(next), -1);
    }
}

// ---- Keys of the kitty keyboard protocol and keys that arrive apart -----------------------

int ext(int code) {
    return keyextended + code;
}

std::vector<int> decodewhole(const std::string& bytes) {
    keydecoder decoder;
    startkeydecoder(&decoder, keyfamilyxterm);
    for (char byte : bytes) {
        decodekeybyte(&decoder, static_cast<uint8_t>(byte));
    }
    std::vector<int> keys;
    for (int key = nextdecodedkey(&decoder); key != keynone; key = nextdecodedkey(&decoder)) {
        keys.push_back(key);
    }
    EXPECT_FALSE(keydecoderwaiting(&decoder)) << "no sequence left open";
    return keys;
}

// What kitty, foot, WezTerm and Ghostty send with progressive enhancement 1: CSI code ;
// modifiers u for Esc, for keys with Ctrl or Alt and for the keypad (Caps Lock adds 64 to the
// modifiers and Num Lock 128), the legacy forms for the rest.
TEST(KittyKeys, TheProtocolsFormsGiveThePcCodes) {
    const struct {
        const char* key;
        const char* bytes;
        std::vector<int> codes;
    } cases[] = {
        {"Esc", "\x1b[27u", {27}},
        {"Esc with Num Lock", "\x1b[27;129u", {27}},
        {"Ctrl-A", "\x1b[97;5u", {1}},
        {"Ctrl-Shift-A with its shifted and base codes", "\x1b[97:65:97;6u", {1}},
        {"Ctrl-[", "\x1b[91;5u", {27}},
        {"Ctrl-C, which no longer sends SIGINT", "\x1b[99;5u", {keyinterrupt}},
        {"Ctrl-C with Caps Lock", "\x1b[99;69u", {keyinterrupt}},
        {"Alt-A, which the PC gives no code", "\x1b[97;3u", {}},
        {"Ctrl-1, which the PC gives no code", "\x1b[49;5u", {}},
        {"Ctrl-Enter", "\x1b[13;5u", {10}},
        {"Shift-Tab", "\x1b[9;2u", {ext(15)}},
        {"Ctrl-Backspace", "\x1b[127;5u", {127}},
        {"a character sent as a code", "\x1b[231u", {135}},
        {"keypad Left", "\x1b[57417u", {ext(75)}},
        {"keypad Up with Num Lock", "\x1b[57419;129u", {ext(72)}},
        {"Ctrl-keypad PgUp", "\x1b[57421;5u", {ext(132)}},
        {"Alt-keypad Del", "\x1b[57426;3u", {ext(163)}},
        {"keypad 5 and Enter", "\x1b[57404u\x1b[57414u", {'5', 13}},
        {"F1 and Ctrl-F1", "\x1b[P\x1b[1;5P", {ext(59), ext(94)}},
        {"F3, which is CSI 13 ~ here", "\x1b[13~\x1b[13;3~", {ext(61), ext(106)}},
        {"Alt-F5 and Ctrl-F9", "\x1b[15;3~\x1b[20;5~", {ext(108), ext(102)}},
        {"arrows and pages",
         "\x1b[A\x1b[1;5D\x1b[5~\x1b[6;3~",
         {ext(72), ext(115), ext(73), ext(161)}},
        {"F1 and Shift-F12 by their own numbers", "\x1b[57364u\x1b[57375;2u", {ext(59), ext(136)}},
        {"F13 and Caps Lock, which the PC lacks", "\x1b[57376u\x1b[57358u", {}},
        {"the flags the terminal answers", "\x1b[?1u", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodewhole(c.bytes), c.codes) << c.key;
    }
}

// Writes bytes to the descriptor after a pause, from a thread of its own.
struct latewriter {
    std::thread thread;
    latewriter(int fd, std::string bytes, int milliseconds)
        : thread([=] {
              std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
              ssize_t written = write(fd, bytes.data(), bytes.size());
              (void)written;
          }) {}
    ~latewriter() { thread.join(); }
};

// An Up whose bytes come 200 ms apart, read from a pipe of its own at a descriptor no other
// case uses (the reader keeps one decoder a descriptor).
std::vector<int> readsplitup(int descriptor) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(dup2(ends[0], descriptor), descriptor);
    close(ends[0]);
    EXPECT_EQ(write(ends[1], "\x1b", 1), 1);
    std::vector<int> keys;
    {
        latewriter rest(ends[1], "[Aq", 200);
        keys.push_back(readterminalkey(descriptor));
        keys.push_back(readterminalkey(descriptor));
    }
    close(ends[1]);
    close(descriptor);
    return keys;
}

TEST(KittyKeys, ASplitArrowIsTheArrowWhereEscIsUnambiguousOrTheSessionRemote) {
    const struct {
        const char* session;
        bool unambiguous;
        const char* sshconnection;
        const char* sshtty;
        std::vector<int> keys;
    } cases[] = {
        {"local, legacy keys", false, nullptr, nullptr, {27, '['}},
        {"kitty keyboard protocol", true, nullptr, nullptr, {ext(72), 'q'}},
        {"over SSH", false, "192.0.2.1 50000 192.0.2.2 22", nullptr, {ext(72), 'q'}},
        {"over SSH, a terminal of its own", false, nullptr, "/dev/pts/7", {ext(72), 'q'}},
    };
    int descriptor = 60;
    for (const auto& c : cases) {
        auto setorunset = [](const char* name, const char* value) {
            value != nullptr ? setenv(name, value, 1) : unsetenv(name);
        };
        setorunset("SSH_CONNECTION", c.sshconnection);
        setorunset("SSH_TTY", c.sshtty);
        setescunambiguous(c.unambiguous);
        EXPECT_EQ(readsplitup(descriptor++), c.keys) << c.session;
    }
    setescunambiguous(false);
    unsetenv("SSH_CONNECTION");
    unsetenv("SSH_TTY");
}

}  // namespace
