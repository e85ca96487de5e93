#pragma once

#include <string>

// The folder the running program was started from, ending in its separator: the files that
// come with the program (the window module, the catalogues) are found from there. False,
// with the reason in *reason, when the system cannot tell it (no /proc in a chroot): the
// current folder is never taken for it, since what it holds is anybody's.
bool programfolder(std::string* folder, std::string* reason);
