#pragma once

#include <string>

// The folder the running program was started from, ending in '/' ("./" when it cannot be
// told): the files that come with the program are found from there.
std::string programfolder();
