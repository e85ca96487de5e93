#pragma once

#include <cstdio>
#include <string>

// What the device layer needs of a POSIX system beyond the standard library.

// Standard input as a raw terminal while a key is awaited (rawmode.cpp): no echo, no line
// buffering, signals still arrive; restoreconsole() gives it back as it was found.
void rawconsole();
void restoreconsole();

// A file written safely (safefile.cpp): under a temporary name beside it and renamed over
// the path once complete, so that a failed write leaves no half file; a device or a pipe
// (/dev/stdout, /dev/full) is written where it stands, since a file renamed over it would
// put a plain file in its place.
struct safefile {
    FILE* file;
    std::string path, temporary;
    bool special;  // a device or pipe, written in place
};
// Opens the file to write; false (errno set) when it cannot be opened.
bool opensafefile(const char* path, safefile* out);
// Closes the file and, when keep is set and everything went well, puts it in place. False
// when closing or renaming failed (errno set) or keep is false; the temporary file is then
// still there for discardsafefile().
bool closesafefile(safefile* f, bool keep);
// Removes what a failed write left (nothing for a device or pipe).
void discardsafefile(const safefile& f);
