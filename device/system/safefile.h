#pragma once

#include <cstdio>
#include <string>

// A file written safely: without a name where the folder's file system allows it (Linux's
// O_TMPFILE; given a name only once complete), else under a short temporary name (created
// exclusively, never through a symlink), in the folder of its target, flushed to the disk and
// renamed over the target once complete, so that a failed write leaves neither a half file nor a
// temporary one. The target of a symlink is the file it names (written through, as editors
// do, where the system lets the user follow it); a file replaced keeps its permissions, and
// one the user could not open for writing is not replaced. A device or a pipe (/dev/stdout,
// /dev/full), and "-" for standard output, are written where they stand.
struct safefile {
    FILE* file = nullptr;
    std::string target;       // the file that gets the data in the end
    std::string temporary;    // empty when written in place or unnamed
    bool unnamed = false;     // made without a name (O_TMPFILE), named once complete
    int slot = -1;            // where a fatal signal finds the temporary name to remove
    bool madetarget = false;  // the target was made empty here (a dangling symlink's)
    int madeslot = -1;        // where a fatal signal finds it to remove
};
// Whether the path names a device, a pipe or a socket (following symlinks): a place that is
// written where it stands.
bool deviceorpipe(const char* path);
// Opens the file to write; false (errno set) when it cannot be opened.
bool opensafefile(const char* path, safefile* out);
// Closes the file and, when keep is set and every write went well, puts it in place. False
// (errno set) when closing or renaming failed or keep is false; the temporary file is gone
// either way.
bool closesafefile(safefile* f, bool keep);

// Removes the regular file a name reaches: for an output that could not be written, so that
// an older file of its name is not taken for it. A regular file of that name goes where the
// folder allows, write-protected or not; through symlinks, the file reached goes where the
// user may follow them and could open it for writing. Devices and "-" are left alone.
void removeoldfile(const char* path);

// A standard stream that the caller closed (">&-") would hand its number to the next file
// opened. Each closed one is opened on /dev/null instead, standard output read-only so that
// every write to it fails as a write to a closed stream does. On Windows the streams are
// also put in binary mode (no CR added before each LF, no Ctrl-Z taken for an end): the
// programs call this first of all.
void keepstandardstreams();
bool standardoutputclosed();

// Every safe file's temporary not yet renamed is removed; safe in a signal handler.
void removetemporaryfiles();
