#pragma once

#include <gtest/gtest.h>

#include "app/viewer.h"
#include "device/device.h"
#include "tests/startstate.h"

// A headless screen, opened as the programs open theirs: the device started with the
// settings, then the viewer's own opengraphics.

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
    ASSERT_EQ(opengraphics(), 1);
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

// Every case begins where the viewer's first frame begins: the shared VGA screen open and
// the viewer's start state (view, scale 40, the screen's centre, drawing parameters, start
// control net) made by the viewer's own start-up.
class viewerstart : public ::testing::Test {
   protected:
    void SetUp() override {
        openheadlessscreenonce();
        ASSERT_FALSE(HasFatalFailure()) << "no headless screen";
        viewerstartstate();
    }
};
