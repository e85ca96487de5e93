#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/system/safefile.h"
#include "device/win32/errortext.h"
#include "device/win32/widetext.h"

// Files written safely on Windows: the temporary file is made with CREATE_NEW (never an
// existing file, never through a link), and moved over the target with MoveFileEx's
// REPLACE_EXISTING once complete. A replaced file's attributes are not carried over: the new
// file takes the folder's inherited permissions, as every new file on Windows does.

// The temporary names, in the form the W calls take, where a fatal exception's filter finds
// them without converting anything.
static const int temporaryslots = 8;
static const size_t temporarylength = 4096;
static wchar_t temporarynames[temporaryslots][temporarylength];
static volatile std::sig_atomic_t slotused[temporaryslots];

static int takeslot(const std::string& name) {
    std::wstring wide = widepath(name);
    if (wide.size() >= temporarylength) {
        return -1;
    }
    for (int slot = 0; slot < temporaryslots; slot++) {
        if (!slotused[slot]) {
            std::memcpy(temporarynames[slot], wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
            slotused[slot] = 1;
            return slot;
        }
    }
    return -1;
}

static void freeslot(int slot) {
    if (slot >= 0) {
        slotused[slot] = 0;
    }
}

void removetemporaryfiles() {
    for (int slot = 0; slot < temporaryslots; slot++) {
        if (slotused[slot]) {
            DeleteFileW(temporarynames[slot]);
            slotused[slot] = 0;
        }
    }
}

static int errnoof(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

// The errno value of the Win32 call that just failed, its own error kept for the message.
static int lastcallfailed() {
    DWORD error = GetLastError();
    return failedcall(error, errnoof(error));
}

static bool outputclosed = false;

// The standard streams carry bytes as they are: no CR added before each LF written, no
// Ctrl-Z taken for the end of a file read. One that is missing (a program started without
// it) is opened on NUL, standard output read-only so that every write to it fails.
void keepstandardstreams() {
    for (int descriptor = 0; descriptor <= 2; descriptor++) {
        if (_get_osfhandle(descriptor) == -1 || _get_osfhandle(descriptor) == -2) {
            FILE* stream = descriptor == 0 ? stdin : descriptor == 1 ? stdout : stderr;
            if (std::freopen("NUL", descriptor == 2 ? "w" : "r", stream) == nullptr) {
                continue;
            }
            outputclosed = outputclosed || descriptor == 1;
        }
        _setmode(descriptor, _O_BINARY);
    }
    // The C library writes an unbuffered stream a byte at a time, and a console takes each
    // byte of a UTF-8 character for a character of its own: a console's output is buffered
    // (the program flushes it whenever it waits for a key and when it ends).
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    }
}

bool standardoutputclosed() {
    return outputclosed;
}

// What a path names when opened for nothing: a disk file, a folder, or something else (a
// device such as NUL or CON, a pipe).
enum pathkind { pathnone, pathdisk, pathfolder, pathspecial };

static pathkind kindof(const char* path) {
    std::wstring wide = widepath(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return pathfolder;
    }
    HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return attributes != INVALID_FILE_ATTRIBUTES ? pathdisk : pathnone;
    }
    DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_DISK ? pathdisk : pathspecial;
}

bool deviceorpipe(const char* path) {
    return kindof(path) == pathspecial;
}

// A disk file the user may write is removed; a read-only one, a folder or a device is left.
void removeoldfile(const char* path) {
    if (std::strcmp(path, "-") == 0 || kindof(path) != pathdisk) {
        return;
    }
    std::wstring wide = widepath(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY)) {
        DeleteFileW(wide.c_str());
    }
}

static bool openinplace(const char* path, safefile* out) {
    out->target = path;
    out->temporary.clear();
    if (std::strcmp(path, "-") == 0) {
        if (outputclosed) {
            errno = EBADF;
            return false;
        }
        int descriptor = _dup(1);
        out->file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
        if (out->file == nullptr && descriptor >= 0) {
            _close(descriptor);
        }
        return out->file != nullptr;
    }
    out->file = _wfopen(widepath(path).c_str(), L"wb");
    return out->file != nullptr;
}

// A fresh name beside the target: the process number and a count, tried until one is free.
static HANDLE createtemporary(const std::string& folder, std::string* name) {
    static unsigned count = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".part-%lx-%x", GetCurrentProcessId(), count++);
        *name = folder + suffix;
        // Shared for deleting: a fatal exception's filter removes it while it is still open
        // (it goes once the dying process's handles close).
        HANDLE handle = CreateFileW(widepath(*name).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return handle;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool opensafefile(const char* path, safefile* out) {
    *out = safefile();
    pathkind kind = std::strcmp(path, "-") == 0 ? pathspecial : kindof(path);
    if (kind == pathspecial) {
        return openinplace(path, out);
    }
    if (kind == pathfolder) {
        errno = EISDIR;
        return false;
    }
    out->target = path;
    size_t slash = out->target.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? "" : out->target.substr(0, slash + 1);
    std::string name;
    HANDLE handle = createtemporary(folder, &name);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = lastcallfailed();
        return false;
    }
    out->slot = takeslot(name);
    out->temporary = name;
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    out->file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
    if (out->file == nullptr) {
        int error = errno;
        if (descriptor >= 0) {
            _close(descriptor);
        } else {
            CloseHandle(handle);
        }
        closesafefile(out, false);
        errno = error;
        return false;
    }
    return true;
}

bool closesafefile(safefile* f, bool keep) {
    bool whole = f->file == nullptr || std::ferror(f->file) == 0;
    int error = 0;
    if (f->file != nullptr && std::fclose(f->file) != 0) {
        whole = false;
        error = errno;
    }
    f->file = nullptr;
    if (whole && keep && !f->temporary.empty() &&
        !MoveFileExW(widepath(f->temporary).c_str(), widepath(f->target).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
        whole = false;
        error = lastcallfailed();
    }
    if (!f->temporary.empty() && !(whole && keep)) {
        DeleteFileW(widepath(f->temporary).c_str());
    }
    freeslot(f->slot);
    f->slot = -1;
    f->temporary.clear();
    if (error != 0) {
        errno = error;
    }
    return whole && keep;
}
