#include "device/system/programfolder.h"

#include <windows.h>

#include <vector>

#include "device/win32/widetext.h"

bool programfolder(std::string* folder, std::string* reason) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            *reason = "the program's own folder is unknown (GetModuleFileName failed)";
            return false;
        }
        if (length < path.size()) {
            std::string program = utf8text(std::wstring(path.data(), length));
            *folder = program.substr(0, program.find_last_of("\\/") + 1);
            return true;
        }
        path.resize(path.size() * 2);
    }
}
