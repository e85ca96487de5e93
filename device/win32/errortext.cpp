#include "device/win32/errortext.h"

#include <cstring>

#include "device/system/errortext.h"
#include "device/win32/widetext.h"

// The last failed call of this thread: its Win32 error, and the errno value given for it.
static thread_local DWORD lastcallerror = 0;
static thread_local int lastcallerrno = 0;

std::string win32errortext(DWORD error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
    LocalFree(text);
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                              words.back() == L'.' || words.back() == L' ')) {
        words.pop_back();
    }
    if (words.empty()) {
        return "system error " + std::to_string(error);
    }
    return utf8text(words);
}

int failedcall(DWORD error, int errnovalue) {
    lastcallerror = error;
    lastcallerrno = errnovalue;
    return errnovalue;
}

std::string systemerrortext(int error) {
    if (lastcallerror != 0 && error == lastcallerrno) {
        return win32errortext(lastcallerror);
    }
    return std::strerror(error);
}
