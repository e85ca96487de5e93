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
