#include "device/system/commandline.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <string>
#include <vector>

#include "device/win32/widetext.h"

// CommandLineToArgvW splits the line by the rules the C library's start-up follows for main.
char** commandlinearguments(int* argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return argv;
    }
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    texts.assign(size_t(count), std::string());
    for (int k = 0; k < count; k++) {
        texts[size_t(k)] = utf8text(wide[k]);
    }
    LocalFree(wide);
    pointers.clear();
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    *argc = count;
    return pointers.data();
}
