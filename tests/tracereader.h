#pragma once

// Reading the device trace back in tests: one call per line, the call's name, its integer
// arguments and, for outtextxy, the text with its \xNN escapes decoded.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

struct tracecall {
    std::string name;
    std::vector<int> numbers;
    std::string text;
};

inline std::string decodetracetext(const std::string& quoted) {
    std::string text;
    for (size_t i = 1; i + 1 < quoted.size(); i++) {
        if (quoted[i] == '\\' && i + 3 < quoted.size() && quoted[i + 1] == 'x') {
            text += static_cast<char>(std::strtol(quoted.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            text += quoted[i];
        }
    }
    return text;
}

inline tracecall parsetraceline(const std::string& line) {
    tracecall call;
    const size_t quote = line.find('"');
    std::istringstream words(line.substr(0, quote));
    words >> call.name;
    int number;
    while (words >> number) {
        call.numbers.push_back(number);
    }
    if (quote != std::string::npos) {
        call.text = decodetracetext(line.substr(quote));
    }
    return call;
}

// Only the drawing calls: the trace may also hold lines for other calls (keys, colour reads).
inline bool isdrawingcall(const tracecall& call) {
    return call.name == "setcolor" || call.name == "line" || call.name == "putpixel" ||
           call.name == "outtextxy" || call.name == "cleardevice";
}

inline std::vector<tracecall> readdrawingcalls(FILE* file) {
    std::vector<tracecall> calls;
    std::rewind(file);
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        tracecall call = parsetraceline(line);
        if (isdrawingcall(call)) {
            calls.push_back(call);
        }
    }
    return calls;
}

inline std::vector<tracecall> readdrawingcalls(const std::string& path) {
    std::vector<tracecall> calls;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file != nullptr) {
        calls = readdrawingcalls(file);
        std::fclose(file);
    }
    return calls;
}
