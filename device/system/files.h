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

// Where a name puts a file: its folder's identity and its last name as the system compares
// names (on Windows without regard to case, and without the trailing dots and spaces that
// Windows drops). A symlink to nothing yet puts the file where the link points. found: the
// folder exists.
struct fileplace {
    bool found = false;
    unsigned long long volume = 0, index = 0;
    std::string name;
};
fileplace placeof(const std::string& path);
// The place of the file of that last name in the folder.
fileplace placein(const std::string& folder, const std::string& name);
bool sameplace(const fileplace& one, const fileplace& other);

// Whether two outputs would write one file: two names of one file (samefile), or names of
// nothing yet that put a file in one place ("n.png", "./n.png", "sub/../n.png").
bool oneoutputfile(const std::string& one, const std::string& other);

// Whether a file can be made under the name: its folder is there and is a folder, and its
// last name is within the system's bound. False with the reason in *reason.
bool outputnameusable(const std::string& path, std::string* reason);
