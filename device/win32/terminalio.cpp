#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/system/signals.h"
#include "device/system/terminalio.h"
#include "device/win32/consolekeys.h"

// The console: standard input and output are "terminals" when the console takes them
// (GetConsoleMode answers), which NUL and a redirected file do not. The console's keys come
// as input records; each key pressed becomes the bytes an xterm would send for it, kept here
// until they are read, so that the same key decoder serves the console and a terminal.

static HANDLE standardinput() {
    return GetStdHandle(STD_INPUT_HANDLE);
}

static bool isconsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool inputisterminal() {
    return isconsole(standardinput());
}

bool outputisterminal() {
    return isconsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

bool outputisfile() {
    return false;  // the console is not shown the text before a key (writeinputterminal)
}

bool writeinputterminal(const char*, size_t) {
    return false;
}

static HANDLE quitevent() {
    int wake = devicewakefd();
    return wake == -1 ? nullptr : reinterpret_cast<HANDLE>(intptr_t(wake));
}

// Standard input that is no console, read in blocks. A pipe is waited on a little at a time
// (a pipe's handle cannot be waited on with the quit event), so a quit ends the wait.
static uint8_t inputblock[4096];
static DWORD inputlength = 0, inputread = 0;

static bool fillinputblock() {
    HANDLE input = standardinput();
    while (!devicequitrequested()) {
        if (GetFileType(input) == FILE_TYPE_PIPE) {
            DWORD available = 0;
            if (PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) && available == 0) {
                HANDLE quit = quitevent();
                if (quit != nullptr) {
                    WaitForSingleObject(quit, 5);
                } else {
                    Sleep(5);
                }
                continue;
            }
        }
        DWORD got = 0;
        if (!ReadFile(input, inputblock, sizeof inputblock, &got, nullptr) || got == 0) {
            return false;
        }
        inputlength = got;
        inputread = 0;
        return true;
    }
    return false;
}

int readinputbyte() {
    if (inputread == inputlength && !fillinputblock()) {
        return -1;
    }
    return devicequitrequested() ? -1 : inputblock[inputread++];
}

// The bytes of the keys taken from the console and not yet read.
static std::string pending;
static bool resizeseen = false;

// Takes every input record waiting (without waiting for one): the keys pressed as bytes,
// the resizes noted.
static bool takerecords() {
    HANDLE input = standardinput();
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input, &count)) {
        return false;
    }
    while (count > 0) {
        INPUT_RECORD records[64];
        DWORD got = 0;
        if (!ReadConsoleInputW(input, records, count < 64 ? count : 64, &got)) {
            return false;
        }
        for (DWORD k = 0; k < got; k++) {
            const INPUT_RECORD& record = records[k];
            if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
                const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
                for (WORD repeat = 0; repeat < (key.wRepeatCount ? key.wRepeatCount : 1);
                     repeat++) {
                    appendconsolekey(key.wVirtualKeyCode, key.uChar.UnicodeChar,
                                     key.dwControlKeyState, &pending);
                }
            } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                resizeseen = true;
            }
        }
        count -= got < count ? got : count;
    }
    return true;
}

terminalwait waitforterminal(int, int timeoutms, int wakefd) {
    DWORD started = GetTickCount();
    for (;;) {
        if (!pending.empty()) {
            return terminalready;
        }
        if (resizeseen && wakefd != -1) {
            resizeseen = false;
            return terminalwoken;
        }
        resizeseen = false;
        HANDLE waits[3];
        DWORD count = 0;
        HANDLE quit = quitevent();
        if (quit != nullptr) {
            waits[count++] = quit;
        }
        DWORD wakeindex = count;
        if (wakefd != -1) {
            waits[count++] = reinterpret_cast<HANDLE>(intptr_t(wakefd));
        }
        DWORD inputindex = count;
        waits[count++] = standardinput();
        DWORD left = INFINITE;
        if (timeoutms >= 0) {
            DWORD spent = GetTickCount() - started;
            left = spent >= DWORD(timeoutms) ? 0 : DWORD(timeoutms) - spent;
        }
        DWORD result = WaitForMultipleObjects(count, waits, FALSE, left);
        if (result == WAIT_TIMEOUT) {
            return terminaltimeout;
        }
        if (result == WAIT_FAILED || result >= WAIT_OBJECT_0 + count) {
            return terminalfailed;
        }
        DWORD index = result - WAIT_OBJECT_0;
        if (quit != nullptr && index == 0) {
            return terminalquit;
        }
        if (wakefd != -1 && index == wakeindex) {
            return terminalwoken;
        }
        if (index == inputindex && !takerecords()) {
            return terminalfailed;
        }
    }
}

long readterminal(int, uint8_t* bytes, size_t count) {
    if (pending.empty() && !takerecords()) {
        return -2;
    }
    if (pending.empty()) {
        return -1;
    }
    size_t taken = pending.size() < count ? pending.size() : count;
    std::memcpy(bytes, pending.data(), taken);
    pending.erase(0, taken);
    return long(taken);
}

static UINT originalcodepage = 0;

static void restorecodepage() {
    SetConsoleOutputCP(originalcodepage);
}

// Only a console the program writes to is set (GetConsoleOutputCP answers 0 without one).
void showconsoletext(bool utf8) {
    if (!outputisterminal() && !isconsole(GetStdHandle(STD_ERROR_HANDLE))) {
        return;
    }
    if (originalcodepage == 0) {
        originalcodepage = GetConsoleOutputCP();
        if (originalcodepage == 0) {
            return;
        }
        std::atexit(restorecodepage);
    }
    SetConsoleOutputCP(utf8 ? CP_UTF8 : 437);
}
