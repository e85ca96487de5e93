#pragma once

#include <gtest/gtest.h>

#include "device/device.h"
#include "device/graphics.h"

// A headless screen, opened as the programs open theirs: the device started with the
// settings, the driver registered, graphics opened.

inline devicesettings headlesssettings(adapterkind adapter = adaptervga,
                                       const char* keys = nullptr) {
    devicesettings settings;
    settings.device = "headless";
    settings.adapter = adapter;
    settings.keys = keys;
    return settings;
}

inline void openheadlessscreen(const devicesettings& settings = headlesssettings()) {
    ASSERT_EQ(startdevice(settings), -1);
    int16_t driver = 0, mode = 0;
    registerbgidriver(&egavgadriver);
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
}

// Opened once for every test of the program, for tests that trace only their own calls.
inline void openheadlessscreenonce() {
    static bool opened = false;
    if (opened) {
        return;
    }
    openheadlessscreen();
    opened = !::testing::Test::HasFatalFailure();
}
