/*
 * Looks rows up by name in the header's constexpr table and joins its names, so a new row is found
 * and listed without changes here.
 */
#include "device/adapters.h"

#include <cstring>

const adapter* adapternamed(const char* name) {
    for (const adapter& a : adapters) {
        if (std::strcmp(a.name, name) == 0) {
            return &a;
        }
    }
    return nullptr;
}

std::string adapternames(const char* separator, const char* last) {
    std::string names;
    for (int k = 0; k < adaptercount; k++) {
        names += k == 0 ? "" : k + 1 == adaptercount ? last : separator;
        names += adapters[k].name;
    }
    return names;
}
