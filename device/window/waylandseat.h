#pragma once

#include <string>

// Why the Wayland display SDL would take (the one WAYLAND_DISPLAY names, else wayland-0)
// cannot give the window a keyboard: it has no seat, or its seats have no keyboard; empty
// when it can, or when it cannot be reached (then SDL says so itself). SDL 2.26 dies in its
// video start on a compositor with no seat, so this is asked first.
std::string waylandkeyboardmissing();
