#pragma once

#include <string>

// What the programs ask of the file system beside writing files safely (safefile.h).

// A folder that files can be written to: made when missing, then proved by creating (and
// removing) a file of a fresh name in it. False with the reason in *reason.
bool writablefolder(const char* folder, std::string* reason);

// Two names of one file: standard output twice however it is named ("-", /dev/stdout, ...),
// one regular file, pipe or socket reached by two paths (the same device and file number,
// or on Windows the same volume and file index), or two names of nothing that are the same
// words. Other devices may take several outputs (/dev/null twice is no loss).
bool samefile(const std::string& one, const std::string& other);
