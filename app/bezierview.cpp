#include "app/viewer.h"

#ifdef _WIN32
#include "device/win32/widetext.h"

// Windows gives the arguments as typed in UTF-16; the program takes them in UTF-8.
int wmain(int argc, wchar_t** argv) {
    return bezierviewprogram(argc, utf8arguments(argc, argv));
}
#else
int main(int argc, char** argv) {
    return bezierviewprogram(argc, argv);
}
#endif
