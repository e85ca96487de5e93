#include <windows.h>

#include <cstdio>
#include <string>

#include "device/system/files.h"
#include "device/win32/widetext.h"

// Windows's words for why a folder cannot take files, in the C library's phrasing.
static std::string reasonof(DWORD error) {
    switch (error) {
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
            return "No such file or directory";
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return "Permission denied";
        case ERROR_DISK_FULL:
            return "No space left on device";
        default:
            return "Input/output error";
    }
}

// Windows leaves out the spaces and dots that end a name ("fr " makes "fr"): such a folder
// would not be the one asked for, so it is refused before anything is made.
static bool endsinspaceordot(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        std::string part = path.substr(start, end == std::string::npos ? end : end - start);
        if (!part.empty() && part != "." && part != ".." &&
            (part.back() == ' ' || part.back() == '.')) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

bool writablefolder(const char* folder, std::string* reason) {
    if (endsinspaceordot(folder)) {
        *reason = "a name ending in a space or a dot, which Windows leaves out";
        return false;
    }
    std::wstring widefolder = widepath(folder);
    if (!CreateDirectoryW(widefolder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *reason = reasonof(GetLastError());
        return false;
    }
    DWORD attributes = GetFileAttributesW(widefolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *reason = "not a folder";
        return false;
    }
    // A fresh name, removed when closed: nothing planted counts.
    char name[64];
    std::snprintf(name, sizeof name, "/.frame-probe-%lx-%lx", GetCurrentProcessId(),
                  GetTickCount());
    HANDLE probe =
        CreateFileW(widepath(std::string(folder) + name).c_str(), GENERIC_WRITE, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        *reason = reasonof(GetLastError());
        return false;
    }
    CloseHandle(probe);
    return true;
}

// A file's identity: its volume's serial number and its index there (the C library's stat
// gives every file the number 0). Found: the path names something; disk: a regular file.
struct fileidentity {
    bool found = false, disk = false;
    DWORD volume = 0, high = 0, low = 0;
};

static fileidentity identityof(const std::string& path) {
    fileidentity identity;
    std::wstring widename = widepath(path);
    identity.found = GetFileAttributesW(widename.c_str()) != INVALID_FILE_ATTRIBUTES;
    HANDLE handle =
        CreateFileW(widename.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return identity;
    }
    identity.found = true;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information) &&
        !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        identity.disk = true;
        identity.volume = information.dwVolumeSerialNumber;
        identity.high = information.nFileIndexHigh;
        identity.low = information.nFileIndexLow;
    }
    CloseHandle(handle);
    return identity;
}

bool samefile(const std::string& one, const std::string& other) {
    fileidentity first = identityof(one), second = identityof(other);
    if (first.found && second.found) {
        return first.disk && second.disk && first.volume == second.volume &&
               first.high == second.high && first.low == second.low;
    }
    return !first.found && !second.found && one == other;
}
