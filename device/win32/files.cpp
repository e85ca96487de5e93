#include <windows.h>

#include <cstdio>
#include <string>

#include "device/system/files.h"
#include "device/win32/errortext.h"
#include "device/win32/widetext.h"

// Why a folder cannot take files, in the system's own words.
static std::string reasonof(DWORD error) {
    return win32errortext(error);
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

// The folder and the last name of a path, either slash a separator: "a\b" is "a" and "b",
// "b" is "." and "b", "C:b" is "C:" and "b".
static void splitpath(const std::string& path, std::string* folder, std::string* name) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') {
        slash = 1;
        *folder = path.substr(0, 2) + ".";
    } else {
        *folder = slash == std::string::npos ? "."
                  : slash == 0               ? path.substr(0, 1)
                                             : path.substr(0, slash);
    }
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A last name as Windows compares it: without its trailing dots and spaces, in one case.
static std::string windowsname(std::string name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    for (char& c : name) {
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return name;
}

fileplace placein(const std::string& folder, const std::string& name) {
    fileplace place;
    place.name = windowsname(name);
    HANDLE handle = CreateFileW(widepath(folder).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return place;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(handle, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        place.found = true;
        place.volume = information.dwVolumeSerialNumber;
        place.index = (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) |
                      information.nFileIndexLow;
    }
    CloseHandle(handle);
    return place;
}

fileplace placeof(const std::string& path) {
    std::string folder, name;
    splitpath(path, &folder, &name);
    return placein(folder, name);
}

bool sameplace(const fileplace& one, const fileplace& other) {
    return one.found && other.found && one.volume == other.volume && one.index == other.index &&
           one.name == other.name;
}

static bool namesstandardoutput(const std::string& name) {
    return name == "-";
}

bool oneoutputfile(const std::string& one, const std::string& other) {
    if (namesstandardoutput(one) || namesstandardoutput(other)) {
        return one == other;
    }
    if (samefile(one, other)) {
        return true;
    }
    bool bothfound = identityof(one).found && identityof(other).found;
    return !bothfound && sameplace(placeof(one), placeof(other));
}

bool outputnameusable(const std::string& path, std::string* reason) {
    if (namesstandardoutput(path)) {
        return true;
    }
    DWORD attributes = GetFileAttributesW(widepath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        *reason = "Is a directory";
        return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    std::string folder, name;
    splitpath(path, &folder, &name);
    DWORD folderattributes = GetFileAttributesW(widepath(folder).c_str());
    if (windowsname(name).empty()) {
        *reason = "Is a directory";
    } else if (folderattributes == INVALID_FILE_ATTRIBUTES) {
        *reason = reasonof(GetLastError());
    } else if (!(folderattributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *reason = "Not a directory";
    } else if (widetext(name).size() > 255) {  // Windows counts a name in UTF-16 units
        *reason = "File name too long";
    } else {
        return true;
    }
    return false;
}
