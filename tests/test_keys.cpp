#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/choice.h"
#include "device/contract/backend.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/keys/keyscript.h"
#include "device/keys/pckeyboard.h"
#include "device/keys/pckeys.h"
#include "device/keys/pointer.h"
#include "device/keys/terminaldecoder.h"
#include "device/keys/termkeys.h"
#include "device/png/png.h"
#include "tests/capture.h"
#include "tests/headlessscreen.h"
#include "tests/keymodel.h"
#include "tests/testbackend.h"

// The keyboard, key scripts and the terminal's key decoder.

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

// ---- The PC keyboard's rule ----------------------------------------------------------------

// Alt over Ctrl over Shift; Ctrl or Alt with no code of its own makes a function or cursor
// key no key, Shift leaves a cursor key as it is, and Esc, Enter, Tab and Backspace pass over
// a modifier they have no code for; the first keyboard lacks the enhanced one's keys.
TEST(pckeyboard, OneModifierCountsAndEachKeyboardGivesItsOwnCodes) {
    const uint8_t shift = pcshift, ctrl = pcctrl, alt = pcalt;
    const struct {
        pcname key;
        uint8_t modifiers;
        const char* first;     // the row the first keyboard gives, "" for no key
        const char* enhanced;  // the row the enhanced one gives
    } cases[] = {
        {pcf1, 0, "F1", "F1"},
        {pcname(pcf1 + 2), shift, "Shift-F3", "Shift-F3"},
        {pcname(pcf1 + 2), ctrl | shift, "Ctrl-F3", "Ctrl-F3"},
        {pcname(pcf1 + 4), alt | ctrl | shift, "Alt-F5", "Alt-F5"},
        {pcname(pcf1 + 9), alt, "Alt-F10", "Alt-F10"},
        {pcname(pcf1 + 10), 0, "", "F11"},
        {pcname(pcf1 + 11), ctrl, "", "Ctrl-F12"},
        {pcup, shift, "Up", "Up"},
        {pcup, ctrl, "", "Ctrl-Up"},
        {pcup, alt | shift, "", "Alt-Up"},
        {pcleft, ctrl | shift, "Ctrl-Left", "Ctrl-Left"},
        {pcleft, alt | ctrl, "", "Alt-Left"},
        {pcpgup, ctrl, "Ctrl-PgUp", "Ctrl-PgUp"},
        {pcdel, ctrl, "", "Ctrl-Del"},
        {pcesc, alt | ctrl | shift, "Esc", "Esc"},
        {pcenter, ctrl, "Ctrl-Enter", "Ctrl-Enter"},
        {pcenter, alt | ctrl, "Ctrl-Enter", "Ctrl-Enter"},
        {pcenter, alt | shift, "Enter", "Enter"},
        {pctab, shift, "Shift-Tab", "Shift-Tab"},
        {pctab, ctrl | shift, "Shift-Tab", "Shift-Tab"},
        {pctab, ctrl, "Tab", "Tab"},
        {pcbackspace, ctrl, "Ctrl-Backspace", "Ctrl-Backspace"},
        {pcbackspace, alt, "Backspace", "Backspace"},
    };
    auto code = [](const char* name) {
        const pckey* row = pckeyrow(name);
        return *name == 0 ? nokey : row->first != 0 ? row->first : keyextended + row->second;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(pckeyname(c.key)) + " modifiers " + std::to_string(c.modifiers));
        EXPECT_EQ(pckeypress(c.key, c.modifiers, pckeyboardfirst), code(c.first));
        EXPECT_EQ(pckeypress(c.key, c.modifiers, pckeyboardenhanced), code(c.enhanced));
    }
}

// Every row of the table but the characters is some named key with its modifier on the
// enhanced keyboard, and on the first keyboard unless the row is the enhanced one's.
TEST(pckeyboard, TheRuleReachesEveryRowOfTheTable) {
    for (const pckey& row : pckeys) {
        int code = row.first != 0 ? row.first : keyextended + row.second;
        if (row.first == ' ') {
            continue;  // Space is a character
        }
        EXPECT_TRUE(modelgivesatall(code, pckeyboardenhanced)) << row.name;
        EXPECT_EQ(modelgivesatall(code, pckeyboardfirst), !row.enhanced) << row.name;
    }
}

TEST(pckeyboard, CtrlWithACharacterGivesItsControlCode) {
    EXPECT_EQ(pccontrolcode('a'), 1);
    EXPECT_EQ(pccontrolcode('Z'), 26);
    EXPECT_EQ(pccontrolcode('['), 27);
    EXPECT_EQ(pccontrolcode('_'), 31);
    EXPECT_EQ(pccontrolcode('@'), nokey);  // the 0 that begins a key of two codes
    EXPECT_EQ(pccontrolcode('1'), nokey);
    EXPECT_EQ(pccontrolcode('{'), nokey);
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

// ---- The terminal's key decoder: each terminal family's sequences, read in any pieces -----

int ext(int code) {
    return keyextended + code;
}

// A mouse report as one number among the keys: far above every key code.
int mouse(int button, int column, int row, bool released = false) {
    return 1 << 30 | (released ? 1 << 29 : 0) | button << 20 | column << 10 | row;
}

std::vector<int> decodeall(keydecoder* decoder) {
    std::vector<int> keys;
    for (int key = nextdecodedkey(decoder); key != keynone; key = nextdecodedkey(decoder)) {
        if (key == keymouse) {
            mousereport report = lastmousereport(decoder);
            key = mouse(report.button, report.column, report.row, report.released);
        }
        keys.push_back(key);
    }
    return keys;
}

// Feeds the bytes in pieces cut at the given places (a read may end anywhere), then lets
// the lone-Esc timeout pass.
std::vector<int> decodepieces(keyfamily family, const std::string& bytes,
                              const std::vector<size_t>& cuts) {
    keydecoder decoder;
    startkeydecoder(&decoder, family);
    std::vector<int> keys;
    size_t start = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (size_t end : ends) {
        for (size_t i = start; i < end; i++) {
            decodekeybyte(&decoder, static_cast<uint8_t>(bytes[i]));
        }
        std::vector<int> got = decodeall(&decoder);
        keys.insert(keys.end(), got.begin(), got.end());
        start = end;
    }
    decodekeytimeout(&decoder);
    std::vector<int> last = decodeall(&decoder);
    keys.insert(keys.end(), last.begin(), last.end());
    return keys;
}

struct keycase {
    const char* terminal;
    keyfamily family;
    const char* bytes;
    std::vector<int> keys;
};

// Recorded from each terminal family: what a key sends, and the PC codes it must give.
const std::vector<keycase> keycases = {
    // xterm
    {"xterm F1", keyfamilyxterm, "\x1bOP", {ext(59)}},
    {"xterm F2", keyfamilyxterm, "\x1bOQ", {ext(60)}},
    {"xterm F3", keyfamilyxterm, "\x1bOR", {ext(61)}},
    {"xterm F4", keyfamilyxterm, "\x1bOS", {ext(62)}},
    {"xterm F5", keyfamilyxterm, "\x1b[15~", {ext(63)}},
    {"xterm F6..F10",
     keyfamilyxterm,
     "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {ext(64), ext(65), ext(66), ext(67), ext(68)}},
    {"xterm Shift-F1", keyfamilyxterm, "\x1b[1;2P", {ext(84)}},
    {"xterm Ctrl-F1", keyfamilyxterm, "\x1b[1;5P", {ext(94)}},
    {"xterm Alt-F1", keyfamilyxterm, "\x1b[1;3P", {ext(104)}},
    {"xterm Ctrl-F3 (not a cursor report)", keyfamilyxterm, "\x1b[1;5R", {ext(96)}},
    {"a cursor report, row 12 column 40, is no Alt-F3", keyfamilyxterm, "\x1b[12;40Rz", {'z'}},
    {"modifiers beyond any terminal's",
     keyfamilyxterm,
     "\x1b[1;300P\x1b[15;257~\x1bO999S\x1b[1;65536Az",
     {'z'}},
    {"kitty's lock modifiers leave the key as it is",
     keyfamilyxterm,
     "\x1b[1;129A\x1b[15;69~\x1b[1;256S",
     {ext(72), ext(98), ext(107)}},
    {"xterm Alt-F5", keyfamilyxterm, "\x1b[15;3~", {ext(108)}},
    {"xterm Shift-F10", keyfamilyxterm, "\x1b[21;2~", {ext(93)}},
    {"xterm Ctrl-F10", keyfamilyxterm, "\x1b[21;5~", {ext(103)}},
    {"xterm Alt-F10", keyfamilyxterm, "\x1b[21;3~", {ext(113)}},
    {"xterm Ctrl-Alt-F2: Alt wins", keyfamilyxterm, "\x1b[1;7Q", {ext(105)}},
    {"xterm Meta-F4 as Alt", keyfamilyxterm, "\x1b[1;9S", {ext(107)}},
    {"xterm Ctrl-F9", keyfamilyxterm, "\x1b[20;5~", {ext(102)}},
    {"xterm arrows",
     keyfamilyxterm,
     "\x1b[A\x1b[B\x1b[C\x1b[D",
     {ext(72), ext(80), ext(77), ext(75)}},
    {"xterm application arrows",
     keyfamilyxterm,
     "\x1bOA\x1bOB\x1bOC\x1bOD",
     {ext(72), ext(80), ext(77), ext(75)}},
    {"xterm Home End",
     keyfamilyxterm,
     "\x1b[H\x1b[F\x1bOH\x1bOF",
     {ext(71), ext(79), ext(71), ext(79)}},
    {"xterm PgUp PgDn Ins Del",
     keyfamilyxterm,
     "\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
     {ext(73), ext(81), ext(82), ext(83)}},
    {"xterm Ctrl-Up", keyfamilyxterm, "\x1b[1;5A", {ext(141)}},
    {"xterm Shift-Right is Right", keyfamilyxterm, "\x1b[1;2C", {ext(77)}},
    {"xterm F11", keyfamilyxterm, "\x1b[23~", {ext(133)}},
    {"older xterm Shift-F1 and Ctrl-F3", keyfamilyxterm, "\x1bO2P\x1bO5R", {ext(84), ext(96)}},
    {"xterm Alt-F1 in the numbered form", keyfamilyxterm, "\x1b[11;3~", {ext(104)}},
    // VTE (GNOME Terminal and others)
    {"VTE F1 F4", keyfamilyxterm, "\x1bOP\x1bOS", {ext(59), ext(62)}},
    {"VTE Shift-F2", keyfamilyxterm, "\x1b[1;2Q", {ext(85)}},
    {"VTE Ctrl-F5", keyfamilyxterm, "\x1b[15;5~", {ext(98)}},
    {"VTE Alt-F9", keyfamilyxterm, "\x1b[20;3~", {ext(112)}},
    // kitty in its legacy mode
    {"kitty F1", keyfamilyxterm, "\x1bOP", {ext(59)}},
    {"kitty Ctrl-F1", keyfamilyxterm, "\x1b[1;5P", {ext(94)}},
    {"kitty F3 with Ctrl", keyfamilyxterm, "\x1b[13;5~", {ext(96)}},
    {"kitty Alt-F4", keyfamilyxterm, "\x1b[1;3S", {ext(107)}},
    {"kitty Shift-F5", keyfamilyxterm, "\x1b[15;2~", {ext(88)}},
    // tmux
    {"tmux F1", keyfamilyxterm, "\x1bOP", {ext(59)}},
    {"tmux Alt-F5", keyfamilyxterm, "\x1b[15;3~", {ext(108)}},
    {"tmux Alt-F5 as Esc prefix", keyfamilyxterm, "\x1b\x1b[15~", {ext(108)}},
    {"tmux Home End", keyfamilyxterm, "\x1b[1~\x1b[4~", {ext(71), ext(79)}},
    {"tmux Ctrl-Alt-F8", keyfamilyxterm, "\x1b[19;7~", {ext(111)}},
    // rxvt
    {"rxvt F1..F4",
     keyfamilyrxvt,
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
     {ext(59), ext(60), ext(61), ext(62)}},
    {"rxvt Ctrl-F1", keyfamilyrxvt, "\x1b[11^", {ext(94)}},
    {"rxvt Ctrl-F10", keyfamilyrxvt, "\x1b[21^", {ext(103)}},
    {"rxvt Shift-F1", keyfamilyrxvt, "\x1b[23~", {ext(84)}},
    {"rxvt Shift-F3", keyfamilyrxvt, "\x1b[25~", {ext(86)}},
    {"rxvt Shift-F10", keyfamilyrxvt, "\x1b[34~", {ext(93)}},
    {"rxvt Ctrl-Shift-F1: Ctrl wins", keyfamilyrxvt, "\x1b[23^", {ext(94)}},
    {"rxvt Alt-F5", keyfamilyrxvt, "\x1b\x1b[15~", {ext(108)}},
    {"rxvt Home End", keyfamilyrxvt, "\x1b[7~\x1b[8~", {ext(71), ext(79)}},
    {"rxvt Shift-Up", keyfamilyrxvt, "\x1b[a", {ext(72)}},
    {"rxvt Ctrl-Left", keyfamilyrxvt, "\x1bOd", {ext(115)}},
    {"rxvt Shift-PgUp Ctrl-PgUp", keyfamilyrxvt, "\x1b[5$\x1b[5^", {ext(73), ext(132)}},
    // PuTTY
    {"PuTTY F1 F5", keyfamilyrxvt, "\x1b[11~\x1b[15~", {ext(59), ext(63)}},
    {"PuTTY Home End", keyfamilyrxvt, "\x1b[1~\x1b[4~", {ext(71), ext(79)}},
    {"PuTTY Ctrl-arrows look like application arrows", keyfamilyrxvt, "\x1bOA", {ext(72)}},
    {"PuTTY Alt-Up", keyfamilyrxvt, "\x1b\x1b[A", {ext(152)}},
    {"PuTTY Alt-F2", keyfamilyrxvt, "\x1b\x1b[12~", {ext(105)}},
    {"PuTTY Shift-F2", keyfamilyrxvt, "\x1b[24~", {ext(85)}},
    // Linux console
    {"Linux F1..F5",
     keyfamilylinux,
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {ext(59), ext(60), ext(61), ext(62), ext(63)}},
    {"Linux F6 F10", keyfamilylinux, "\x1b[17~\x1b[21~", {ext(64), ext(68)}},
    {"Linux Shift-F1", keyfamilylinux, "\x1b[25~", {ext(84)}},
    {"Linux Shift-F8", keyfamilylinux, "\x1b[34~", {ext(91)}},
    {"Linux F11 F12", keyfamilylinux, "\x1b[23~\x1b[24~", {ext(133), ext(134)}},
    {"Linux Home End Ins Del PgUp PgDn",
     keyfamilylinux,
     "\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {ext(71), ext(79), ext(82), ext(83), ext(73), ext(81)}},
    {"Linux Alt-F5 with Meta as Esc", keyfamilylinux, "\x1b\x1b[[E", {ext(108)}},
    // ordinary keys, and what delivers nothing
    {"plain bytes", keyfamilyxterm, "a;\r\x03", {'a', ';', '\r', 3}},
    {"UTF-8 characters as their code-page-437 codes",
     keyfamilyxterm,
     "\xc3\x87\xc3\xa9\xe2\x96\x91",
     {128, 130, 176}},
    {"a character code page 437 lacks", keyfamilyxterm, "\xe2\x82\xacz", {'z'}},
    {"a broken UTF-8 character", keyfamilyxterm, "\xc3z\xa9", {'z'}},
    {"keys between keys", keyfamilyxterm, "\x1bOPa\x1b[A", {ext(59), 'a', ext(72)}},
    {"unknown number", keyfamilyxterm, "\x1b[99~", {}},
    {"device attributes reply", keyfamilyxterm, "\x1b[?62;4;22c", {}},
    {"mode report reply", keyfamilyxterm, "\x1b[?2026;2$y", {}},
    {"kitty graphics reply", keyfamilyxterm, "\x1b_Gi=31;OK\x1b\\", {}},
    {"colour reply ended by BEL", keyfamilyxterm, "\x1b]11;rgb:0000/0000/0000\x07", {}},
    {"keypad centre", keyfamilyxterm, "\x1b[E\x1b[1;5E", {}},
    {"bracketed paste mark", keyfamilyxterm, "\x1b[200~", {}},
    {"Alt with a letter", keyfamilyxterm, "\x1bx", {}},
    {"broken off by the next sequence", keyfamilyxterm, "\x1b[1;\x1bOQ", {ext(60)}},
    {"overlong",
     keyfamilyxterm,
     "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1~z",
     {'z'}},
    // mouse reports, SGR form
    {"xterm mouse press, drag and release",
     keyfamilyxterm,
     "\x1b[<0;10;5M\x1b[<32;12;5M\x1b[<0;12;5m",
     {mouse(0, 10, 5), mouse(32, 12, 5), mouse(0, 12, 5, true)}},
    {"xterm mouse motion without a button",
     keyfamilyxterm,
     "\x1b[<35;160;50M",
     {mouse(35, 160, 50)}},
    {"xterm wheel up and down",
     keyfamilyxterm,
     "\x1b[<64;3;4M\x1b[<65;3;4M",
     {mouse(64, 3, 4), mouse(65, 3, 4)}},
    {"xterm right button with Ctrl",
     keyfamilyxterm,
     "\x1b[<18;1;1M\x1b[<18;1;1m",
     {mouse(18, 1, 1), mouse(18, 1, 1, true)}},
    {"a wide terminal's far cell", keyfamilyxterm, "\x1b[<0;1000;999M", {mouse(0, 1000, 999)}},
    {"mouse reports between keys",
     keyfamilyxterm,
     "a\x1b[<0;1;2M\x1bOPb",
     {'a', mouse(0, 1, 2), ext(59), 'b'}},
    {"rxvt mouse report", keyfamilyrxvt, "\x1b[<2;7;8M", {mouse(2, 7, 8)}},
    {"a report short of a parameter", keyfamilyxterm, "\x1b[<0;5Mz", {'z'}},
    {"a report with a parameter too many", keyfamilyxterm, "\x1b[<0;5;6;7Mz", {'z'}},
    {"a report broken off by a key", keyfamilyxterm, "\x1b[<0;5\x1bOQ", {ext(60)}},
    // mouse reports, the older form of three bytes
    {"older mouse press and release",
     keyfamilyxterm,
     "\x1b[M !\"\x1b[M#!\"",
     {mouse(0, 1, 2), mouse(3, 1, 2, true)}},
    {"older mouse motion, whose bytes are no keys",
     keyfamilyxterm,
     "\x1b[MC;Hq",
     {mouse(35, 27, 40), 'q'}},
    {"older mouse report with an Esc byte", keyfamilyxterm, "\x1b[M`\x1b!", {mouse(64, -5, 1)}},
    {"lone Esc", keyfamilyxterm, "\x1b", {27}},
    {"two Escs", keyfamilyxterm, "\x1b\x1b", {27, 27}},
    {"Esc after a reply", keyfamilyxterm, "\x1b_Gi=31;OK\x1b\\\x1b", {27}},
};

TEST(KeyDecoder, RecordedSequencesGiveThePcCodes) {
    for (const keycase& c : keycases) {
        EXPECT_EQ(decodepieces(c.family, c.bytes, {}), c.keys) << c.terminal;
    }
}

TEST(KeyDecoder, SplitReadsGiveTheSameKeys) {
    for (const keycase& c : keycases) {
        std::string bytes = c.bytes;
        for (size_t cut = 1; cut < bytes.size(); cut++) {
            EXPECT_EQ(decodepieces(c.family, bytes, {cut}), c.keys) << c.terminal << " cut " << cut;
        }
        std::vector<size_t> everybyte;
        for (size_t cut = 1; cut < bytes.size(); cut++) {
            everybyte.push_back(cut);
        }
        EXPECT_EQ(decodepieces(c.family, bytes, everybyte), c.keys) << c.terminal;
    }
}

// The codes of keys with modifiers are the rule's: outside device/keys/ only the viewer's
// key table (app/) names them; every reader of keys takes them from pckeypress.
TEST(pckeyboard, NoFileOutsideTheKeysRoomNamesTheCodesOfModifiedKeys) {
    namespace fs = std::filesystem;
    const char* const names[] = {"keyshiftf1",   "keyctrlf1",   "keyctrlf9",   "keyaltf1",
                                 "keyaltf9",     "keyctrlhome", "keyctrlpgup", "keyctrlleft",
                                 "keyctrlright", "keyctrlend",  "keyctrlpgdn"};
    const fs::path root = BEZIER_SOURCE_DIR;
    int files = 0;
    for (const char* folder : {"app", "bench", "device", "draw", "fuzz", "tests", "tools", "web"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            std::string extension = entry.path().extension().string();
            std::string path = fs::relative(entry.path(), root).generic_string();
            bool source = extension == ".cpp" || extension == ".h" || extension == ".js";
            if (!entry.is_regular_file() || !source || path.rfind("device/keys/", 0) == 0 ||
                path.rfind("app/", 0) == 0 || path == "tests/test_keys.cpp" ||
                path.find("node_modules") != std::string::npos) {
                continue;
            }
            std::ifstream file(entry.path());
            std::string text((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
            for (const char* name : names) {
                EXPECT_EQ(text.find(name), std::string::npos) << path << " names " << name;
            }
            files++;
        }
    }
    EXPECT_GT(files, 100);
}

// Every key the terminal decoder gives for a sequence of the forms terminals send, with any
// key number and modifier parameter, is a key the PC keyboard's rule gives.
TEST(pckeyboard, TheTerminalDecoderGivesNoCodeTheRuleWouldNot) {
    const std::string finals = "~^$@ABCDEFHPQRSZabcdu";
    int checked = 0;
    for (keyfamily family : {keyfamilyxterm, keyfamilyrxvt, keyfamilylinux}) {
        for (int number = 0; number <= 36; number++) {
            for (int modifier = 0; modifier <= 17; modifier++) {
                for (char final : finals) {
                    for (const char* introducer : {"\x1b[", "\x1bO", "\x1b\x1b[", "\x1b[["}) {
                        std::string bytes = introducer;
                        bytes += (number > 0 ? std::to_string(number) : "") +
                                 (modifier > 0 ? ";" + std::to_string(modifier) : "") + final;
                        for (int key : decodepieces(family, bytes, {})) {
                            if (key >= 32 && key < 127) {
                                continue;  // the bytes of a sequence that is no key
                            }
                            EXPECT_TRUE(modelgivesatall(key, pckeyboardenhanced))
                                << key << " for " << bytes.substr(1);
                            checked++;
                        }
                    }
                }
            }
        }
    }
    for (int code : {13, 27, 9, 127, 57399, 57364, 57375, 57417, 57426}) {
        for (int modifier = 1; modifier <= 16; modifier++) {
            std::string bytes =
                "\x1b[" + std::to_string(code) + ";" + std::to_string(modifier) + "u";
            for (int key : decodepieces(keyfamilyxterm, bytes, {})) {
                bool character = key >= '0' && key <= '=' && code == 57399;
                EXPECT_TRUE(character || modelgivesatall(key, pckeyboardenhanced))
                    << key << " for " << bytes.substr(1);
                checked++;
            }
        }
    }
    EXPECT_GT(checked, 5000);
}

// Streams of the bytes key sequences are made of, in any order: cut anywhere, they decode
// as they do whole, and give only key codes.
TEST(KeyDecoder, AnyStreamDecodesTheSameWhereverItIsCut) {
    std::mt19937 random(11);
    const std::string alphabet = "\x1b\x1b\x1b[[[OOO0123456789;;;~~^$@ABCDHFPQRSabcdZE_P\\\x07xq\r";
    for (int stream = 0; stream < 3000; stream++) {
        std::string bytes;
        for (int i = 0, n = 1 + int(random() % 24); i < n; i++) {
            bytes.push_back(alphabet[random() % alphabet.size()]);
        }
        for (keyfamily family : {keyfamilyxterm, keyfamilyrxvt, keyfamilylinux}) {
            std::vector<int> whole = decodepieces(family, bytes, {});
            std::vector<size_t> cuts;
            for (size_t cut = 1; cut < bytes.size(); cut++) {
                if (random() % 3 == 0) {
                    cuts.push_back(cut);
                }
            }
            ASSERT_EQ(decodepieces(family, bytes, cuts), whole);
            for (int key : whole) {
                ASSERT_TRUE((key >= 0 && key < 256) ||
                            (key > keyextended && key < keyextended + 256))
                    << key;
            }
        }
    }
}

// Streams of the bytes of mouse reports among keys, cut anywhere: the same keys and reports
// as whole, and nothing but keys and reports.
TEST(KeyDecoder, MouseReportsDecodeTheSameWhereverTheStreamIsCut) {
    std::mt19937 random(24);
    const std::string alphabet = "\x1b\x1b\x1b[[[<<<MMMmm0123456789;;;;OPA !#";
    for (int stream = 0; stream < 3000; stream++) {
        std::string bytes;
        for (int i = 0, n = 1 + int(random() % 32); i < n; i++) {
            bytes.push_back(alphabet[random() % alphabet.size()]);
        }
        std::vector<int> whole = decodepieces(keyfamilyxterm, bytes, {});
        std::vector<size_t> cuts;
        for (size_t cut = 1; cut < bytes.size(); cut++) {
            if (random() % 3 == 0) {
                cuts.push_back(cut);
            }
        }
        ASSERT_EQ(decodepieces(keyfamilyxterm, bytes, cuts), whole);
        for (int key : whole) {
            ASSERT_TRUE((key >= 0 && key < 256) || (key > keyextended && key < keyextended + 256) ||
                        (key & (1 << 30)) != 0)
                << key;
        }
    }
}

TEST(KeyDecoder, EscWaitsForTheTimeoutThenCountsAlone) {
    keydecoder decoder;
    startkeydecoder(&decoder, keyfamilyxterm);
    decodekeybyte(&decoder, 27);
    EXPECT_TRUE(keydecoderwaiting(&decoder));
    EXPECT_EQ(nextdecodedkey(&decoder), keynone);
    decodekeytimeout(&decoder);
    EXPECT_FALSE(keydecoderwaiting(&decoder));
    EXPECT_EQ(nextdecodedkey(&decoder), 27);
    // After the timeout, the bytes that come are keys of their own.
    for (char byte : std::string("[A")) {
        decodekeybyte(&decoder, static_cast<uint8_t>(byte));
    }
    EXPECT_EQ(decodeall(&decoder), (std::vector<int>{'[', 'A'}));
}

TEST(KeyDecoder, HalfASequenceAtTheTimeoutDeliversNothing) {
    keydecoder decoder;
    startkeydecoder(&decoder, keyfamilyxterm);
    for (char byte : std::string("\x1b[1;5")) {
        decodekeybyte(&decoder, static_cast<uint8_t>(byte));
    }
    EXPECT_TRUE(keydecoderwaiting(&decoder));
    decodekeytimeout(&decoder);
    EXPECT_EQ(nextdecodedkey(&decoder), keynone);
    decodekeybyte(&decoder, 'A');
    EXPECT_EQ(decodeall(&decoder), std::vector<int>{'A'});
}

TEST(KeyDecoder, CodePage437TerminalSendsItsOwnBytes) {
    keydecoder decoder;
    startkeydecoder(&decoder, keyfamilyxterm, false);
    for (uint8_t byte : {0x80, 0x87, 0xc3}) {
        decodekeybyte(&decoder, byte);
    }
    EXPECT_EQ(decodeall(&decoder), (std::vector<int>{0x80, 0x87, 0xc3}));
}

// Alt with _, P or ] sends the bytes that begin a terminal's reply string. One still open at
// the timeout was such a key, and the keys after it must come through.
TEST(KeyDecoder, StringBegunByAKeyEndsAtTheTimeout) {
    for (std::string start : {"\x1b_", "\x1bP", "\x1b]", "\x1bPq"}) {
        keydecoder decoder;
        startkeydecoder(&decoder, keyfamilyxterm);
        for (char byte : start) {
            decodekeybyte(&decoder, static_cast<uint8_t>(byte));
        }
        EXPECT_TRUE(keydecoderwaiting(&decoder)) << start;
        decodekeytimeout(&decoder);
        EXPECT_EQ(decodeall(&decoder), std::vector<int>{}) << start;
        for (char byte : std::string("\x1bOPa")) {
            decodekeybyte(&decoder, static_cast<uint8_t>(byte));
        }
        EXPECT_EQ(decodeall(&decoder), (std::vector<int>{ext(59), 'a'})) << start;
    }
}

TEST(KeyDecoder, FamilyOfTerm) {
    EXPECT_EQ(keyfamilyofterm("linux"), keyfamilylinux);
    EXPECT_EQ(keyfamilyofterm("rxvt-unicode-256color"), keyfamilyrxvt);
    EXPECT_EQ(keyfamilyofterm("putty-256color"), keyfamilyrxvt);
    EXPECT_EQ(keyfamilyofterm("xterm-kitty"), keyfamilyxterm);
    EXPECT_EQ(keyfamilyofterm("tmux-256color"), keyfamilyxterm);
    EXPECT_EQ(keyfamilyofterm(nullptr), keyfamilyxterm);
}

// The reading function on a real descriptor: queued keys, the lone Esc, the wake
// descriptor, the end of input.
TEST(TerminalKeyReader, ReadsKeysEscWakeAndEnd) {
    int keys[2], waker[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(pipe(waker), 0);
    std::string bytes = "\x1bOP\x1b[15;3~q\x1b";
    ASSERT_EQ(write(keys[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    EXPECT_EQ(readterminalkeyorwake(keys[0], waker[0]), ext(59));
    EXPECT_EQ(readterminalkeyorwake(keys[0], waker[0]), ext(108));
    EXPECT_EQ(readterminalkeyorwake(keys[0], waker[0]), 'q');
    EXPECT_EQ(readterminalkeyorwake(keys[0], waker[0]), 27);  // after the timeout
    ASSERT_EQ(write(waker[1], "w", 1), 1);
    EXPECT_EQ(readterminalkeyorwake(keys[0], waker[0]), keywake);
    close(waker[1]);
    close(waker[0]);
    close(keys[1]);
    EXPECT_EQ(readterminalkeyorwake(keys[0], -1), keyquit);
    close(keys[0]);
}

// Mouse reports reach the reader as keymouse only while they are wanted; otherwise they are
// passed over, and the keys after them still come at once.
TEST(TerminalKeyReader, MouseReportsOnlyWhileWanted) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int descriptor = 70;  // a decoder of its own
    ASSERT_EQ(dup2(ends[0], descriptor), descriptor);
    close(ends[0]);
    std::string bytes = "\x1b[<0;1;1M\x1b[<35;3;4Mq";
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    EXPECT_EQ(readterminalkey(descriptor), 'q');
    setterminalmouse(true);
    bytes = "\x1b[<0;5;6m\x1bOP";
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    EXPECT_EQ(readterminalkey(descriptor), keymouse);
    mousereport report = lastterminalmouse();
    EXPECT_EQ(report.button, 0);
    EXPECT_EQ(report.column, 5);
    EXPECT_EQ(report.row, 6);
    EXPECT_TRUE(report.released);
    EXPECT_EQ(readterminalkey(descriptor), ext(59));
    setterminalmouse(false);
    close(ends[1]);
    EXPECT_EQ(readterminalkey(descriptor), keyquit);
    close(descriptor);
}

// ---- Keys of the kitty keyboard protocol and keys that arrive apart -----------------------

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
    // Which environment makes a session remote is the terminal's traits' (test_terminal).
    const struct {
        const char* session;
        bool unambiguous;
        bool remote;
        std::vector<int> keys;
    } cases[] = {
        {"local, legacy keys", false, false, {27, '['}},
        {"kitty keyboard protocol", true, false, {ext(72), 'q'}},
        {"over SSH", false, true, {ext(72), 'q'}},
    };
    int descriptor = 60;
    for (const auto& c : cases) {
        setremotesession(c.remote);
        setescunambiguous(c.unambiguous);
        EXPECT_EQ(readsplitup(descriptor++), c.keys) << c.session;
    }
    setescunambiguous(false);
    setremotesession(false);
}

// ---- The pointer: events on the picture as keys -----------------------------------------

// The markers of the viewer's first frame on the VGA screen: point 5 stands above the top
// edge, the others across the middle.
pointermarkers startmarkers() {
    const int16_t xs[] = {218, 369, 521, 167, 319, 470, 116, 268, 420};
    const int16_t ys[] = {175, 183, 191, 199, -108, 215, 223, 231, 238};
    pointermarkers markers;
    markers.count = pointermarkercount;
    for (int k = 0; k < pointermarkercount; k++) {
        markers.x[k] = xs[k];
        markers.y[k] = ys[k];
    }
    return markers;
}

// A pointer, started on the VGA screen with the start markers, that takes events written as
// "down 300 300; move 332 300; up 332 300". A verb may name its pointer ("down:2") and a
// press its reach ("down 226 175 8 4"); "other" and "otherup" are another button's press
// and release, "wheel N" turns the wheel, "cancel" ends what is down.
struct pointerfixture {
    pointerstate state;
    pointerfixture() {
        startpointer(&state, 640, 480);
        setpointermarkers(&state, startmarkers());
    }

    void feed(const std::string& events) {
        std::istringstream list(events);
        std::string one;
        while (std::getline(list, one, ';')) {
            std::istringstream words(one);
            std::string verb;
            if (!(words >> verb)) {
                continue;
            }
            pointerevent event = {.action = pointermove};
            size_t colon = verb.find(':');
            if (colon != std::string::npos) {
                event.id = std::stoll(verb.substr(colon + 1));
                verb = verb.substr(0, colon);
            }
            long long x = 0, y = 0;
            words >> x >> y >> event.reachx >> event.reachy;
            event.x = static_cast<int>(x);
            event.y = static_cast<int>(y);
            if (verb == "down" || verb == "other") {
                event.action = pointerdown;
            } else if (verb == "up" || verb == "otherup") {
                event.action = pointerup;
            } else if (verb == "wheel") {
                event.action = pointerwheel;
                event.notches = event.x;
            } else if (verb == "cancel") {
                event.action = pointercancel;
            } else {
                ASSERT_EQ(verb, "move");
            }
            event.primary = verb != "other" && verb != "otherup";
            pointerinput(&state, event);
        }
    }

    // The keys waiting, by their key-script names.
    std::string take() {
        std::string names;
        for (int key = takepointerkey(&state); key != nokey; key = takepointerkey(&state)) {
            EXPECT_GT(key, keyextended) << "every key of the pointer has two codes";
            names += names.empty() ? "" : " ";
            names += keyscriptword(0, int16_t(key - keyextended));
        }
        return names;
    }
};

std::string repeatedkey(const std::string& name, int times) {
    std::string keys;
    for (int k = 0; k < times; k++) {
        keys += (k == 0 ? "" : " ") + name;
    }
    return keys;
}

TEST(pointer, EventSequencesGiveTheirKeys) {
    const struct {
        const char* what;
        std::string events;
        std::string keys;
    } cases[] = {
        {"a click", "down 300 300; up 300 300", ""},
        {"one pixel short of a step", "down 300 300; move 315 300; up 315 300", ""},
        {"a step", "down 300 300; move 316 300; up 316 300", "Right"},
        {"travel carried from move to move",
         "down 300 300; move 310 300; move 320 300; move 332 300", "Right Right"},
        {"the release's place counts", "down 300 300; move 310 300; up 332 300", "Right Right"},
        {"left", "down 300 300; move 268 300", "Left Left"},
        {"up", "down 300 300; move 300 252", "Up Up Up"},
        {"down", "down 300 300; move 300 340", "Down Down"},
        {"both axes, each on its own", "down 300 300; move 348 310", "Right Right Right"},
        {"a slant in turns", "down 300 300; move 348 348", "Right Down Right Down Right Down"},
        {"a step back takes a waiting step back", "down 300 300; move 348 300; move 316 300",
         "Right"},
        {"there and back before the keys are read", "down 300 300; move 348 348; move 300 300", ""},
        {"a second drag", "down 300 300; move 332 300; up 332 300; down 100 100; move 100 116",
         "Right Right Down"},
        // The markers: point 1 at (218, 175), point 9 at (420, 238), point 5 off the screen.
        {"a drag up from a marker raises its point", "down 218 175; move 218 143", "Alt-F1 Alt-F1"},
        {"down from a marker lowers it", "down 420 238; move 420 270; up 420 302",
         "Ctrl-F9 Ctrl-F9 Ctrl-F9 Ctrl-F9"},
        {"within the marker's reach", "down 222 171; move 222 139", "Alt-F1 Alt-F1"},
        {"just outside the reach: the view", "down 223 175; move 223 143", "Up Up"},
        {"a point's drag has no sideways keys", "down 420 238; move 500 238; up 500 238", ""},
        {"a terminal cell's reach", "down 226 177 8 4; move 226 161", "Alt-F1"},
        {"a finger's reach", "down:7 230 163 8 8; move:7 230 147", "Alt-F1"},
        {"a marker off the screen cannot be taken", "down 319 0; move 319 32", "Down Down"},
        {"back down a waiting raise", "down 218 175; move 218 127; move 218 159", "Alt-F1"},
        // Leaving the picture, other buttons, presses that never were.
        {"released outside: travel to the edge only",
         "down 600 300; move 700 300; up 900 300; move 100 300", "Right Right"},
        {"beyond the top edge", "down 300 20; move 300 -5000", "Up"},
        {"a press outside the picture", "down -1 100; move 100 100; up 100 100", ""},
        {"a press below the picture", "down 100 480; move 100 300; up 100 300", ""},
        {"another button drags nothing", "other 300 300; move 348 300; otherup 348 300", ""},
        {"another button's release ends no drag", "down 300 300; otherup 300 300; move 332 300",
         "Right Right"},
        {"a release without a press", "up 300 300; move 348 300; up 348 300", ""},
        {"a second press of the same pointer", "down 300 300; down 100 100; move 332 300",
         "Right Right"},
        {"moves of a pointer that is not down", "move 100 100; move 400 400", ""},
        {"a cancelled drag", "down 300 300; move 316 300; cancel; move 348 300; up 348 300",
         "Right"},
        {"coordinates far out", "down 300 300; move 2147483647 -2147483648",
         "Right Up Right Up Right Up Right Up Right Up Right Up Right Up Right Up Right Up "
         "Right Up Right Up Right Up Right Up Right Up Right Up Right Up Right Up Right Up " +
             repeatedkey("Right", 3)},
        // The wheel and two fingers.
        {"a notch up", "wheel 1", "PgUp"},
        {"notches down", "wheel -3", "PgDn PgDn PgDn"},
        {"a notch back takes a waiting one back", "wheel 1; wheel 1; wheel -1", "PgUp"},
        {"a wild wheel gives a few notches", "wheel -1000000", repeatedkey("PgDn", 8)},
        {"fingers apart", "down:1 300 300; down:2 400 300; move:2 432 300", "PgUp"},
        {"fingers together", "down:1 300 300; down:2 400 300; move:2 336 300", "PgDn PgDn"},
        {"a pinch's remaining finger drags nothing",
         "down:1 300 300; down:2 400 300; up:2 400 300; move:1 400 400", ""},
        {"a drag, then a second finger",
         "down:1 300 300; move:1 332 300; down:2 432 300; move:2 532 300; move:1 332 460",
         "Right Right PgUp PgUp PgUp PgUp"},
        {"a third finger is not followed",
         "down:1 300 300; down:2 400 300; down:3 500 300; move:3 600 300", ""},
        {"a finger put back continues the pinch",
         "down:1 300 300; down:2 400 300; up:2 400 300; down:2 300 400; move:2 300 464",
         "PgUp PgUp"},
    };
    for (const auto& c : cases) {
        pointerfixture pointer;
        pointer.feed(c.events);
        EXPECT_EQ(pointer.take(), c.keys) << c.what << ": " << c.events;
    }
}

// Keys already taken stay taken: only a waiting key is taken back.
TEST(pointer, OnlyWaitingKeysAreTakenBack) {
    pointerfixture pointer;
    pointer.feed("down 300 300; move 332 300");
    EXPECT_EQ(pointer.take(), "Right Right");
    pointer.feed("move 300 300");
    EXPECT_EQ(pointer.take(), "Left Left");
    pointer.feed("wheel 1");
    EXPECT_EQ(pointer.take(), "PgUp");
    pointer.feed("wheel -1");
    EXPECT_EQ(pointer.take(), "PgDn");
}

// Without a picture on show (before the first frame's markers, after graphics close) the
// pointer gives nothing, and a drag under way ends with the picture.
TEST(pointer, NoPictureNoKeys) {
    pointerstate state;
    startpointer(&state, 640, 480);
    pointerfixture pointer;
    pointer.state = state;
    pointer.feed("down 300 300; move 400 300; wheel 2");
    EXPECT_EQ(pointer.take(), "");
    setpointermarkers(&pointer.state, startmarkers());
    pointer.feed("down 300 300; move 332 300");
    EXPECT_EQ(pointer.take(), "Right Right");
    setpointermarkers(&pointer.state, pointermarkers());
    pointer.feed("move 400 300; up 400 300; wheel 1");
    EXPECT_EQ(pointer.take(), "");
    pointermarkers wild = startmarkers();
    wild.count = 1000;
    setpointermarkers(&pointer.state, wild);
    pointer.feed("down 218 175; move 218 143");
    EXPECT_EQ(pointer.take(), "") << "a count beyond nine is no picture";
}

// Of two markers within reach, the nearer is taken; a tie goes to the lower number.
TEST(pointer, TheNearestMarkerIsTaken) {
    pointerfixture pointer;
    pointermarkers markers;
    markers.count = 3;
    markers.x[0] = 100, markers.y[0] = 100;
    markers.x[1] = 104, markers.y[1] = 100;
    markers.x[2] = 102, markers.y[2] = 104;
    setpointermarkers(&pointer.state, markers);
    EXPECT_EQ(pointermarkerat(&pointer.state, 101, 100, 0, 0), 1);
    EXPECT_EQ(pointermarkerat(&pointer.state, 103, 100, 0, 0), 2);
    EXPECT_EQ(pointermarkerat(&pointer.state, 102, 100, 0, 0), 1);
    EXPECT_EQ(pointermarkerat(&pointer.state, 102, 103, 0, 0), 3);
    EXPECT_EQ(pointermarkerat(&pointer.state, 120, 100, 0, 0), 0);
    EXPECT_EQ(pointermarkerat(&pointer.state, 120, 100, 14, 0), 2);
    EXPECT_EQ(pointermarkerat(&pointer.state, -1, 100, 1000, 1000), 0) << "off the picture";
    pointer.feed("down 103 100; move 103 84");
    EXPECT_EQ(pointer.take(), "Alt-F2");
    EXPECT_EQ(pointerdraggedpoint(&pointer.state), 2);
    pointer.feed("up 103 84");
    EXPECT_EQ(pointerdraggedpoint(&pointer.state), 0);
}

// The window's cursor: a hand where a press would take a point, up and down wherever the
// pointer is while a point is dragged, the arrow elsewhere and while anything else is down.
TEST(pointer, TheCursorShowsWhatAPressWouldTake) {
    const struct {
        const char* what;
        std::string events;
        int x, y;
        pointercursor cursor;
    } cases[] = {
        {"over point 1's marker", "", 218, 175, cursorhand},
        {"at the edge of its reach", "", 222, 171, cursorhand},
        {"just outside it", "", 223, 175, cursorarrow},
        {"point 5, off the picture", "", 319, -108, cursorarrow},
        {"a point dragged, anywhere", "down 218 175; move 218 100", 500, 400, cursorupdown},
        {"a point let go", "down 218 175; up 218 140", 218, 175, cursorhand},
        {"the view dragged over a marker", "down 300 300; move 218 175", 218, 175, cursorarrow},
        {"two fingers down", "down:1 300 300; down:2 400 300", 218, 175, cursorarrow},
        {"another button held", "other 300 300", 218, 175, cursorhand},
    };
    for (const auto& c : cases) {
        pointerfixture pointer;
        pointer.feed(c.events);
        EXPECT_EQ(pointercursorat(&pointer.state, c.x, c.y), c.cursor) << c.what;
    }
    pointerfixture nopicture;
    setpointermarkers(&nopicture.state, pointermarkers());
    EXPECT_EQ(pointercursorat(&nopicture.state, 218, 175), cursorarrow) << "no picture on show";
}

// Random floods of events, wild ones among them: the queue stays bounded, every key is one
// the pointer gives, and a drag never gives more keys on an axis than its travel there
// (within the picture) holds steps.
TEST(pointer, FloodsGiveNoMoreKeysThanTheTravel) {
    std::mt19937 random(22);
    const std::set<int> arrows = {ext(75), ext(77), ext(72), ext(80)};
    for (int run = 0; run < 100; run++) {
        pointerfixture pointer;
        int lastx = 320, lasty = 240;
        long travelx = 0, travely = 0;
        int givenx = 0, giveny = 0;
        pointer.feed("down 320 240");
        for (int event = 0; event < 500; event++) {
            int x = int(random() % 2000) - 700, y = int(random() % 2000) - 700;
            if (random() % 5 == 0) {
                x = random() % 2 ? 2147483647 : -2147483647 - 1;
            }
            pointerinput(&pointer.state, {.action = pointermove, .x = x, .y = y});
            ASSERT_LE(pointer.state.count, pointerqueuelength);
            int cx = std::clamp(x, 0, 639), cy = std::clamp(y, 0, 479);
            travelx += std::abs(cx - lastx);
            travely += std::abs(cy - lasty);
            lastx = cx, lasty = cy;
            for (int key = random() % 3 == 0 ? takepointerkey(&pointer.state) : nokey; key != nokey;
                 key = takepointerkey(&pointer.state)) {
                ASSERT_TRUE(arrows.count(key)) << key;
                givenx += key == ext(75) || key == ext(77);
                giveny += key == ext(72) || key == ext(80);
            }
        }
        EXPECT_LE(givenx, travelx / pointerdragstep);
        EXPECT_LE(giveny, travely / pointerdragstep);
    }
    // A flood nobody reads: the queue stays within its length.
    pointerfixture unread;
    unread.feed("down 0 0");
    for (int event = 0; event < 20000; event++) {
        pointerinput(&unread.state, {.action = pointermove, .x = event % 2 ? 639 : 0});
        pointerinput(&unread.state, {.action = pointerwheel, .notches = 8});
    }
    EXPECT_EQ(unread.state.count, pointerqueuelength);
}

// ---- The terminal's status reports among the keys ----------------------------------------

// The terminal answers ESC [ 5 n with ESC [ 0 n (ESC [ 3 n when it reports a fault): no key,
// counted, wherever the reads cut it and whatever keys come around it. An Esc right before
// a report is the Esc key, not Alt with the report.
TEST(KeyDecoder, StatusReportsAreCountedAndGiveNoKey) {
    const struct {
        const char* bytes;
        std::vector<int> keys;
        unsigned long reports;
    } cases[] = {
        {"\x1b[0n", {}, 1},
        {"a\x1b[0nb\x1b[3n\x1bOP", {'a', 'b', ext(59)}, 2},
        {"\x1b[A\x1b[0n\x1b[0n\x1b[B", {ext(72), ext(80)}, 2},
        {"\x1b\x1b[0n", {27}, 1},
        {"\x1b\x1b[?62;c", {27}, 0},
        {"\x1b[1n\x1b[6n\x1b[?0n\x1b[0;1n", {}, 0},  // no answer to a status request
    };
    for (const auto& c : cases) {
        std::string bytes = c.bytes;
        for (size_t cut = 0; cut <= bytes.size(); cut++) {
            keydecoder decoder;
            startkeydecoder(&decoder, keyfamilyxterm);
            std::vector<int> keys;
            for (size_t i = 0; i < bytes.size(); i++) {
                decodekeybyte(&decoder, static_cast<uint8_t>(bytes[i]));
                if (i + 1 == cut) {
                    std::vector<int> some = decodeall(&decoder);
                    keys.insert(keys.end(), some.begin(), some.end());
                }
            }
            std::vector<int> rest = decodeall(&decoder);
            keys.insert(keys.end(), rest.begin(), rest.end());
            EXPECT_EQ(keys, c.keys) << c.bytes << " cut at " << cut;
            EXPECT_EQ(decoder.statusreports, c.reports) << c.bytes << " cut at " << cut;
        }
    }
}

// The wait for the rest of a sequence: twice the measured round trip, never below a local
// terminal's 50 ms nor above 500 ms; without a measure 50 ms, or 500 ms in a remote session.
TEST(TerminalKeyReader, SequenceWaitFollowsTheMeasuredRoundTrip) {
    const struct {
        bool unambiguous, remote;
        int roundtrip, wait;
    } cases[] = {
        {false, false, -1, 50},  {false, true, -1, 500},      {false, true, 1, 50},
        {false, true, 40, 80},   {false, true, 100, 200},     {false, false, 100, 200},
        {false, true, 400, 500}, {false, true, 1 << 30, 500}, {true, true, 100, -1},
        {true, false, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sequencewaitms(c.unambiguous, c.remote, c.roundtrip), c.wait)
            << c.unambiguous << c.remote << " " << c.roundtrip;
    }
}

// The terminal device's reader wakes for a status report and for its time running out;
// keys that came before the report are given first, and the console's reader never wakes.
TEST(TerminalKeyReader, WakesForAStatusReportAndAtItsTime) {
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    int descriptor = dup2(keys[0], 70);
    close(keys[0]);
    unsigned long before = terminalstatusreports();
    std::string bytes = "q\x1b[0n";
    ASSERT_EQ(write(keys[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    EXPECT_EQ(readterminalkeyorwake(descriptor, -1), 'q');
    EXPECT_EQ(terminalstatusreports(), before + 1);
    bytes = "\x1b[0n";
    {
        latewriter report(keys[1], bytes, 50);
        EXPECT_EQ(readterminalkeyorwake(descriptor, -1), keywake);
    }
    EXPECT_EQ(terminalstatusreports(), before + 2);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readterminalkeyorwake(descriptor, -1, 100), keywake);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    {
        latewriter later(keys[1], "\x1b[0nz", 50);
        EXPECT_EQ(readterminalkey(descriptor), 'z');
    }
    EXPECT_EQ(terminalstatusreports(), before + 3);
    pollterminalkeys(descriptor);
    ASSERT_EQ(write(keys[1], "\x1b[0n", 4), 4);
    pollterminalkeys(descriptor);
    EXPECT_EQ(terminalstatusreports(), before + 4) << "taken without waiting for a key";
    close(keys[1]);
    close(descriptor);
}

}  // namespace
