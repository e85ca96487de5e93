/*
 * Converts text between UTF-8 and UTF-16, and resolves a file name to its full form to decide
 * whether it needs the long-path prefix.
 */
#include "device/win32/widetext.h"

#include <windows.h>

std::wstring widetext(const std::string& utf8) {
    if (utf8.empty()) {
        return std::wstring();
    }
    // This call only measures; with the length passed explicitly, no terminating null is counted.
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string utf8text(const std::wstring& wide) {
    if (wide.empty()) {
        return std::string();
    }
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string utf8(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

// Room for the folder and a file's name added to it: a path longer than this goes through
// the \\?\ form.
static const size_t shortpathlimit = MAX_PATH - 14;

static std::wstring fullpath(const std::wstring& path) {
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    // The measuring call counts the terminating null and this one does not: for C:\a they give 5
    // and 4, hence the resize.
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    full.resize(length);
    return full;
}

std::wstring widepath(const std::string& utf8) {
    std::wstring path = widetext(utf8);
    if (path.size() < shortpathlimit && utf8.size() < shortpathlimit) {
        // A short relative name can still have a long full form: at 245 characters the name stays
        // as given, at 246 it goes on below.
        std::wstring full = fullpath(path);
        if (full.size() < shortpathlimit) {
            return path;
        }
    }
    std::wstring full = fullpath(path);
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) {
        return full;
    }
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}
