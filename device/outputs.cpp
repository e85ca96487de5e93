/*
 * Looks for the first conflict among the files a run names and returns it as message text.
 * outputfault puts the plain file names through outputnameusable, then takes the outputs in order
 * and holds each against the inputs and against the outputs before it. A frames folder has no
 * single path to compare, so clash asks instead whether the other file has a name that
 * framefilename would produce and lies in that folder. Nothing is kept between calls.
 */
#include "device/outputs.h"

#include <cstdio>
#include <cstdlib>

#include "device/system/files.h"

std::string framefilename(long number, const char* extension) {
    // Four digits are a minimum, not a limit: with ".png", 7 gives frame-0007.png and 12345 gives
    // frame-12345.png.
    char name[48];
    std::snprintf(name, sizeof name, "frame-%04ld%s", number, extension);
    return name;
}

// Whether the last name (as the system compares names) is one the frames folder's writer
// would give a frame: the number written back as the writer writes it.
static bool isframefilename(const std::string& name, const char* extension) {
    const std::string prefix = "frame-";
    const std::string suffix = extension;
    // The <= demands at least one character between prefix and suffix, and keeps the lengths below
    // from wrapping under zero.
    if (name.size() <= prefix.size() + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 18) {
        return false;
    }
    long number = std::atol(digits.c_str());
    // Writing the number back rejects other paddings: frame-7.png yields 7, which is written as
    // frame-0007.png and so does not match. Frame 0 is refused because frames count from 1.
    return number >= 1 && framefilename(number, extension) == name;
}

// Whether the file is one of the frames the folder will get.
static bool inframesfolder(const namedfile& file, const namedfile& folder) {
    fileplace place = placeof(file.path);
    fileplace frame = placein(folder.path, place.name);
    return isframefilename(place.name, folder.frameextension) && sameplace(place, frame);
}

static std::string clash(const namedfile& one, const namedfile& other) {
    if (one.frameextension != nullptr && other.frameextension != nullptr) {
        return "";  // two folders: their frames differ by extension, or the folder is one
    }
    if (one.frameextension != nullptr || other.frameextension != nullptr) {
        const namedfile& folder = one.frameextension != nullptr ? one : other;
        const namedfile& file = one.frameextension != nullptr ? other : one;
        return inframesfolder(file, folder) ? std::string(file.option) + " names a frame file of " +
                                                  folder.option + ": " + file.path
                                            : "";
    }
    return oneoutputfile(one.path, other.path) ? std::string(one.option) + " and " + other.option +
                                                     " name the same file " + other.path
                                               : "";
}

std::string outputfault(const std::vector<namedfile>& outputs,
                        const std::vector<namedfile>& inputs) {
    for (const namedfile& output : outputs) {
        std::string reason;
        // A folder has no file name of its own to test, so it skips this check.
        if (output.frameextension == nullptr && !outputnameusable(output.path, &reason)) {
            std::string named = output.called != nullptr
                                    ? std::string(output.called) + " '" + output.path + "'"
                                    : output.path;
            return "cannot write " + named + ": " + reason;
        }
    }
    for (size_t k = 0; k < outputs.size(); ++k) {
        for (const namedfile& input : inputs) {
            if (outputs[k].frameextension == nullptr &&
                oneoutputfile(outputs[k].path, input.path)) {
                return std::string(outputs[k].option) + " would write over the input file " +
                       input.path;
            }
        }
        // Only earlier outputs are visited, so each pair is compared once and the message names
        // the earlier option first.
        for (size_t j = 0; j < k; ++j) {
            std::string fault = clash(outputs[j], outputs[k]);
            if (!fault.empty()) {
                return fault;
            }
        }
    }
    return "";
}
