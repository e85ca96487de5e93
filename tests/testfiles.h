#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

// Whole-file reads and writes for tests that compare files byte for byte.

inline std::string readfile(const std::string& path) {
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return bytes;
    }
    for (int c = getc(file); c != EOF; c = getc(file)) {
        bytes.push_back(static_cast<char>(c));
    }
    fclose(file);
    return bytes;
}

// A scratch file for reading and writing, which closescratchfile closes and removes. Not the
// C library's tmpfile(): on Windows that makes its files at the root of the drive, where a
// user may not write, and under wine it now and then fails when many tests run at once.
struct scratchfile {
    FILE* file = nullptr;
    std::string path;
};

inline scratchfile openscratchfile(const std::string& name) {
    static int made = 0;
    scratchfile scratch;
    std::string leaf =
        "bezier-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(++made);
    scratch.path = (std::filesystem::temp_directory_path() / leaf).string();
    scratch.file = fopen(scratch.path.c_str(), "w+b");
    return scratch;
}

inline void closescratchfile(scratchfile* scratch) {
    if (scratch->file != nullptr) {
        fclose(scratch->file);
        scratch->file = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove(scratch->path, ignored);
}

inline void writefile(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

inline bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

#ifndef _WIN32
// Whether a process holds a file of the folder open: one with a name there, or one made
// there without a name (which /proc shows in the folder, "(deleted)").
inline bool opensfilein(pid_t pid, const std::string& folder) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind(folder + "/", 0) == 0) {
            return true;
        }
    }
    return false;
}
#endif
