#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "device/keys/pckeys.h"
#include "device/keys/terminaldecoder.h"
#include "device/system/errortext.h"
#include "device/system/files.h"
#include "device/system/safefile.h"
#include "device/win32/consolekeys.h"
#include "device/win32/errortext.h"
#include "device/win32/widetext.h"

// The Win32 room under wine: files written safely, file identity, the writable folder, the
// console's keys as a terminal's bytes.

namespace {

std::string freshfolder(const char* name) {
    char temporary[MAX_PATH];
    GetTempPathA(sizeof temporary, temporary);
    std::string folder = std::string(temporary) + name + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The files of a folder, but for . and ..
int filesin(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    int count = 0;
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        std::string name = found.cFileName;
        count += name != "." && name != ".." ? 1 : 0;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

void writeall(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SafeFile, ReplacesAFileWholeOrLeavesItAsItWas) {
    std::string folder = freshfolder("safefile");
    std::string target = folder + "\\trace";
    writeall(target, "old");
    safefile f;
    ASSERT_TRUE(opensafefile(target.c_str(), &f));
    EXPECT_EQ(contents(target), "old");  // untouched while the new one is written
    std::fputs("new\n", f.file);
    ASSERT_TRUE(closesafefile(&f, true));
    EXPECT_EQ(contents(target), "new\n");  // binary: no CR before the LF
    EXPECT_EQ(filesin(folder), 1);

    ASSERT_TRUE(opensafefile(target.c_str(), &f));
    std::fputs("half", f.file);
    EXPECT_FALSE(closesafefile(&f, false));
    EXPECT_EQ(contents(target), "new\n");
    EXPECT_EQ(filesin(folder), 1);  // the temporary file is gone too

    // A fatal exception's filter removes the temporary file still open; it is gone once the
    // dying process's handles close.
    ASSERT_TRUE(opensafefile(target.c_str(), &f));
    removetemporaryfiles();
    std::fclose(f.file);
    f.file = nullptr;
    EXPECT_EQ(filesin(folder), 1);
    EXPECT_EQ(contents(target), "new\n");
    closesafefile(&f, false);
    DeleteFileA(target.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(SafeFile, AFolderIsRefusedAndADeviceWrittenInPlace) {
    std::string folder = freshfolder("safefolder");
    safefile f;
    errno = 0;
    EXPECT_FALSE(opensafefile(folder.c_str(), &f));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(deviceorpipe("NUL"));
    EXPECT_FALSE(deviceorpipe(folder.c_str()));
    ASSERT_TRUE(opensafefile("NUL", &f));
    EXPECT_TRUE(f.temporary.empty());
    EXPECT_TRUE(closesafefile(&f, true));
    EXPECT_EQ(filesin(folder), 0);
    RemoveDirectoryA(folder.c_str());
}

// A file that cannot be made is said in the system's words, not the C library's: the error
// of the Win32 call that failed, as FormatMessage words it.
TEST(SafeFile, AFailedCallIsWordedByTheSystem) {
    std::string folder = freshfolder("wordedfolder");
    safefile f;
    std::string missing = folder + "\\not here\\file.txt";
    ASSERT_FALSE(opensafefile(missing.c_str(), &f));
    EXPECT_EQ(systemerrortext(errno), win32errortext(ERROR_PATH_NOT_FOUND));
    EXPECT_NE(systemerrortext(errno), std::strerror(errno));
    // A value no Win32 call of the room gave stays the C library's.
    EXPECT_EQ(systemerrortext(EDOM), std::strerror(EDOM));
    RemoveDirectoryA(folder.c_str());
}

// The C library's stat gives every file the number 0 on Windows: two different files of one
// folder must still be told apart, and one file found under two spellings of its path.
TEST(Files, SameFileByVolumeAndIndex) {
    std::string folder = freshfolder("samefile");
    writeall(folder + "\\one", "same words");
    writeall(folder + "\\other", "same words");
    EXPECT_TRUE(samefile(folder + "\\one", folder + "/one"));
    EXPECT_TRUE(samefile(folder + "\\one", folder + "\\.\\one"));
    EXPECT_FALSE(samefile(folder + "\\one", folder + "\\other"));
    EXPECT_FALSE(samefile(folder + "\\one", folder + "\\missing"));
    EXPECT_TRUE(samefile(folder + "\\missing", folder + "\\missing"));
    EXPECT_FALSE(samefile("NUL", "NUL"));  // a device may take several outputs
    EXPECT_FALSE(samefile(folder, folder));
    DeleteFileA((folder + "\\one").c_str());
    DeleteFileA((folder + "\\other").c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(Files, AWritableFolderIsMadeAndProved) {
    std::string folder = freshfolder("writable");
    std::string reason;
    std::string made = folder + "\\frames";
    EXPECT_TRUE(writablefolder(made.c_str(), &reason)) << reason;
    EXPECT_TRUE(exists(made));
    EXPECT_EQ(filesin(made), 0);  // the probe is gone
    writeall(folder + "\\file", "x");
    EXPECT_FALSE(writablefolder((folder + "\\file").c_str(), &reason));
    EXPECT_EQ(reason, "not a folder");
    EXPECT_FALSE(writablefolder((folder + "\\missing\\deeper").c_str(), &reason));
    // In the system's words for the error, not the C library's errno text.
    char words[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_PATH_NOT_FOUND, 0, words, sizeof words, nullptr);
    std::string expected = words;
    expected.erase(expected.find_last_not_of(". \r\n") + 1);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(reason, expected);
    RemoveDirectoryA(made.c_str());
    DeleteFileA((folder + "\\file").c_str());
    RemoveDirectoryA(folder.c_str());
}

// Windows drops the spaces and dots that end a name: such a folder is refused, and nothing
// is made in its place.
TEST(Files, AFolderWhoseNameWindowsWouldShortenIsRefusedUnmade) {
    std::string folder = freshfolder("shortened");
    for (const char* name : {"\\fr ", "\\fr.", "\\fr \\inner", "\\fr...\\inner"}) {
        std::string reason;
        EXPECT_FALSE(writablefolder((folder + name).c_str(), &reason)) << name;
        EXPECT_NE(reason.find("space or a dot"), std::string::npos) << reason;
        EXPECT_EQ(filesin(folder), 0) << name;
    }
    std::string reason;
    EXPECT_TRUE(writablefolder((folder + "\\.\\fr").c_str(), &reason)) << reason;
    RemoveDirectoryA((folder + "\\fr").c_str());
    RemoveDirectoryA(folder.c_str());
}

// Names in UTF-8, whatever the ANSI code page, and paths longer than MAX_PATH: folders, safe
// files and identities reach exactly the names given.
TEST(Files, UnicodeAndLongNamesAreTheNamesGiven) {
    std::string folder = freshfolder("unicode");
    std::string omega = folder + "\\\xce\xa9mega";  // "Ωmega"
    std::string reason;
    ASSERT_TRUE(writablefolder(omega.c_str(), &reason)) << reason;
    std::wstring wideomega = widetext(omega);
    EXPECT_EQ(wideomega.substr(wideomega.size() - 5), L"\x03a9mega");
    EXPECT_NE(GetFileAttributesW(wideomega.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((folder + "\\Omega").c_str()), INVALID_FILE_ATTRIBUTES);

    std::string deep = omega + "\\" + std::string(120, 'a') + "\\" + std::string(150, 'b');
    ASSERT_GT(deep.size(), 300u);
    EXPECT_EQ(widepath(deep).rfind(L"\\\\?\\", 0), 0u);
    EXPECT_EQ(widepath("frames"), L"frames");  // a short name as Windows reads it
    ASSERT_TRUE(writablefolder((omega + "\\" + std::string(120, 'a')).c_str(), &reason));
    ASSERT_TRUE(writablefolder(deep.c_str(), &reason)) << reason;
    std::string target = deep + "\\trace \xc3\xa7";  // "trace ç"
    safefile f;
    ASSERT_TRUE(opensafefile(target.c_str(), &f)) << std::strerror(errno);
    std::fputs("long\n", f.file);
    ASSERT_TRUE(closesafefile(&f, true)) << std::strerror(errno);
    EXPECT_TRUE(samefile(target, deep + "\\.\\trace \xc3\xa7"));
    FILE* written = _wfopen(widepath(target).c_str(), L"rb");
    ASSERT_NE(written, nullptr);
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, written), 5u);
    std::fclose(written);
    EXPECT_STREQ(text, "long\n");
    removeoldfile(target.c_str());
    EXPECT_EQ(GetFileAttributesW(widepath(target).c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryW(widepath(deep).c_str());
    RemoveDirectoryW(widepath(omega + "\\" + std::string(120, 'a')).c_str());
    RemoveDirectoryW(wideomega.c_str());
    RemoveDirectoryA(folder.c_str());
}

// The console's keys become an xterm's bytes, which the terminal decoder turns into the PC
// codes: every kind of key, with each modifier it has a code for.
TEST(ConsoleKeys, EveryKeyReachesItsPcCode) {
    const DWORD shift = SHIFT_PRESSED, ctrl = LEFT_CTRL_PRESSED, alt = LEFT_ALT_PRESSED;
    struct keycase {
        WORD virtualkey;
        wchar_t character;
        DWORD controls;
        const char* key;  // a key-script name, or one character
    };
    const keycase cases[] = {
        {VK_ESCAPE, 27, 0, "Esc"},
        {VK_RETURN, 13, 0, "Enter"},
        {VK_RETURN, 10, ctrl, "Ctrl-Enter"},
        {VK_TAB, 9, 0, "Tab"},
        {VK_TAB, 9, shift, "Shift-Tab"},
        {VK_BACK, 8, 0, "Backspace"},
        {VK_BACK, 127, ctrl, "Ctrl-Backspace"},
        {VK_F1, 0, 0, "F1"},
        {VK_F4, 0, shift, "Shift-F4"},
        {VK_F3, 0, ctrl, "Ctrl-F3"},
        {VK_F1, 0, alt, "Alt-F1"},
        {VK_F5, 0, alt, "Alt-F5"},
        {VK_F9, 0, alt, "Alt-F9"},
        {VK_F7, 0, ctrl, "Ctrl-F7"},
        {VK_F10, 0, shift, "Shift-F10"},
        {VK_UP, 0, 0, "Up"},
        {VK_DOWN, 0, 0, "Down"},
        {VK_LEFT, 0, ctrl, "Ctrl-Left"},
        {VK_RIGHT, 0, 0, "Right"},
        {VK_PRIOR, 0, 0, "PgUp"},
        {VK_NEXT, 0, ctrl, "Ctrl-PgDn"},
        {VK_HOME, 0, 0, "Home"},
        {VK_END, 0, ctrl, "Ctrl-End"},
        {VK_INSERT, 0, 0, "Ins"},
        {VK_DELETE, 0, 0, "Del"},
        {'H', 'h', 0, "h"},
        {'Z', 'Z', shift, "Z"},
        {VK_OEM_1, ';', 0, ";"},
        {VK_NUMPAD8, '8', 0, "8"},  // the keypad with Num Lock on types digits
    };
    for (const keycase& c : cases) {
        std::string bytes;
        appendconsolekey(c.virtualkey, c.character, c.controls, &bytes);
        keydecoder decoder;
        startkeydecoder(&decoder, keyfamilyxterm);
        for (char byte : bytes) {
            decodekeybyte(&decoder, uint8_t(byte));
        }
        int expected = c.key[1] == 0 ? uint8_t(c.key[0]) : -1;
        for (const pckey& k : pckeys) {
            if (std::string(k.name) == c.key) {
                expected = k.first != 0 ? k.first : keyextended + k.second;
            }
        }
        EXPECT_FALSE(keydecoderwaiting(&decoder)) << c.key;  // no lone-Esc wait
        EXPECT_EQ(nextdecodedkey(&decoder), expected) << c.key;
        EXPECT_EQ(nextdecodedkey(&decoder), keynone) << c.key;
    }
}

TEST(ConsoleKeys, CharactersArriveInUtf8AndAltOnesAreNoKeys) {
    std::string bytes;
    appendconsolekey('E', 0xE9, 0, &bytes);  // é
    EXPECT_EQ(bytes, "\xc3\xa9");
    bytes.clear();
    appendconsolekey('X', 'x', LEFT_ALT_PRESSED, &bytes);
    EXPECT_EQ(bytes, "\x1bx");
    bytes.clear();
    appendconsolekey('Q', '@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, &bytes);  // AltGr
    EXPECT_EQ(bytes, "@");
    bytes.clear();
    appendconsolekey(VK_SHIFT, 0, SHIFT_PRESSED, &bytes);
    EXPECT_EQ(bytes, "");
}

}  // namespace
