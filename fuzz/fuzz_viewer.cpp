#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/viewer.h"
#include "device/device.h"
#include "device/graphics.h"
#include "device/keyboard.h"
#include "draw/draw.h"
#include "surface/surface.h"
#include "view/view.h"

// The viewer on the headless device, on key streams of any bytes, in two ways.
//
// Even first byte: the rest, at most maxrawkeys bytes, are the keys of a whole run of
// viewermain(): the help screen's key, then the key loop, Esc once the bytes are used up.
//
// Odd first byte: the rest are runs of three bytes, a code and a count of up to 65535 presses,
// played through the viewer's own key table with one frame drawn after each run, so that a
// run can push scale, the plane normal and the points' z tens of thousands of steps out and
// the far picture is still drawn. Each frame costs milliseconds; a frame per key would allow
// no such runs.
//
// Either way the state and the closing report must show what the keys imply, as followed
// here apart from the viewer: its z values, scale, plane normal and colours.

namespace {

const size_t maxrawkeys = 48;
const size_t maxruns = 8;

// The state the keys change, in whole numbers.
struct model {
    int64_t z[9] = {1, 1, 1, 1, 11, 1, 1, 1, 1};
    int64_t scale = 40;
    int64_t normalx = 3;
    int64_t normaly = 1;
    int surfacecolor = 1;
    int pointcolor = 12;

    void apply(uint8_t code) {
        if (code == 61) {
            surfacecolor = (surfacecolor + 1) % 16;
        } else if (code == 62) {
            pointcolor = (pointcolor + 1) % 16;
        } else if (code == 72 && normaly > 40) {
            normaly -= 40;
        } else if (code == 73) {
            scale += 5;
        } else if (code == 75 && normalx > 40) {
            normalx -= 40;
        } else if (code == 77) {
            normalx += 40;
        } else if (code == 80) {
            normaly += 40;
        } else if (code == 81 && scale > 5) {
            scale -= 5;
        } else if (code >= 94 && code <= 102) {
            z[code - 94] -= 1;
        } else if (code >= 104 && code <= 112) {
            z[code - 104] += 1;
        }
    }
};

int capture = -1;

void fail(const char* what) {
    std::fprintf(stderr, "viewer: %s\n", what);
    std::abort();
}

void startheadless(const std::vector<uint8_t>* keys) {
    devicesettings settings;
    settings.device = "headless";
    if (startdevice(settings) != -1) {
        fail("the headless device does not start");
    }
    resetkeyboard(keys, nullptr);
}

// The key stream as the viewer's getch gives it: the bytes, then Esc for ever.
void playraw(const uint8_t* data, size_t size, model* expected) {
    size_t k = 1;  // the help screen takes the first code
    while (true) {
        uint8_t code = k < size ? data[k++] : 27;
        if (code == 0) {
            code = k < size ? data[k++] : 27;
        }
        if (code == 27) {
            return;
        }
        expected->apply(code);
    }
}

void runraw(const uint8_t* data, size_t size, model* expected) {
    std::vector<uint8_t> keys(data, data + size);
    startheadless(&keys);
    viewermain();
    stopdevice();
    playraw(data, size, expected);
}

void runruns(const uint8_t* data, size_t size, model* expected) {
    std::vector<uint8_t> none;
    startheadless(&none);
    int16_t showaxes = 1;
    int16_t shownumbers = 1;
    setdrawingparameters();
    if (opengraphics() != 1) {
        fail("headless graphics do not open");
    }
    setstartstate();
    drawframe(showaxes, &shownumbers);
    for (size_t run = 0; run < maxruns && 3 * run + 2 < size; run++) {
        uint8_t code = data[3 * run];
        unsigned count = data[3 * run + 1] | unsigned(data[3 * run + 2]) << 8;
        if (code == 27) {
            break;
        }
        for (unsigned k = 0; k < count; k++) {
            applykey(code, &showaxes, &shownumbers);
            expected->apply(code);
        }
        cleardevice();
        drawframe(showaxes, &shownumbers);
    }
    cleardevice();
    closegraph();
    printcontrolnet(controlnet(), degreeu(), degreev());
    stopdevice();
}

// A coordinate as "%5.1Lf" shows a whole number.
std::string field(int64_t value) {
    std::string text = std::to_string(value) + ".0";
    return std::string(text.size() < 5 ? 5 - text.size() : 0, ' ') + text;
}

std::string expectedreport(const model& expected) {
    std::string report = "\n\nOs ultimos pontos de controle mostrados sao:\n";
    for (int n = 0; n < 9; n++) {
        int i = n / 3, j = n % 3;
        report += "\n    P[" + std::to_string(i) + "][" + std::to_string(j) + "] = (" +
                  field(5 * (i - 1)) + ", " + field(5 * (j - 1)) + ", " + field(expected.z[n]) +
                  ")";
    }
    return report + "\n\n";
}

std::string takecaptured() {
    std::fflush(stdout);
    std::string text;
    char buffer[4096];
    ssize_t got;
    off_t offset = 0;
    while ((got = pread(capture, buffer, sizeof buffer, offset)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    if (ftruncate(capture, 0) != 0) {
        fail("the captured output cannot be emptied");
    }
    return text;
}

void check(const model& expected) {
    for (int n = 0; n < 9; n++) {
        const controlpoint& point = controlnet()[n / 3][n % 3];
        if (point.z != extended(expected.z[n]) || point.x != 5 * (n / 3 - 1) ||
            point.y != 5 * (n % 3 - 1)) {
            fail("a control point is not where the keys put it");
        }
    }
    if (scale() != extended(expected.scale) || planenormal().x != extended(expected.normalx) ||
        planenormal().y != extended(expected.normaly)) {
        fail("scale or plane normal is not what the keys make them");
    }
    if (surfacecolor() != expected.surfacecolor || pointcolor() != expected.pointcolor) {
        fail("a colour is not what the keys make it");
    }
    std::string output = takecaptured();
    std::string report = expectedreport(expected);
    if (output.size() < report.size() ||
        output.compare(output.size() - report.size(), report.size(), report) != 0) {
        std::fprintf(stderr, "expected report:%s\noutput ends:%s\n", report.c_str(),
                     output.substr(output.size() > 600 ? output.size() - 600 : 0).c_str());
        fail("the closing report does not show the points the keys imply");
    }
}

}  // namespace

// Standard output goes to a memory file, where each run's closing report is read back.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    capture = memfd_create("viewer-output", 0);
    if (capture < 0 || fcntl(capture, F_SETFL, O_APPEND) != 0) {
        fail("no memory file for standard output");
    }
    std::fflush(stdout);
    dup2(capture, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    resetprogram();  // as for a fresh start
    model expected;
    if (data[0] % 2 == 0) {
        runraw(data + 1, std::min(size - 1, maxrawkeys), &expected);
    } else {
        runruns(data + 1, size - 1, &expected);
    }
    check(expected);
    return 0;
}
