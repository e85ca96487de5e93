#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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
