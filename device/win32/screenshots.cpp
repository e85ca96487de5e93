/*
 * Finds a folder for pictures and creates new empty files, with paths held in UTF-8 and widened
 * only at each Windows call; failures come back as an empty name or an errno value.
 */
#include "device/system/screenshots.h"

// clang-format off
#include <windows.h>  // first: the others need its definitions
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <cerrno>
#include <string>

#include "device/win32/widetext.h"

static std::string knownfolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string name;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) {
        name = utf8text(path);
    }
    CoTaskMemFree(path);
    DWORD attributes =
        name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(widepath(name).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
    // first.
    bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    return folder ? name : "";
}

const char folderseparator = '\\';

std::string picturesfolder() {
    std::string pictures = knownfolder(FOLDERID_Pictures);
    return pictures.empty() ? knownfolder(FOLDERID_Profile) : pictures;
}

int makenewfile(const std::string& path) {
    // CREATE_NEW tests and creates in one step, so an existing file is never truncated; the empty
    // file left behind keeps the name taken.
    HANDLE file = CreateFileW(widepath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return 0;
    }
    switch (GetLastError()) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        default:
            return EIO;
    }
}
