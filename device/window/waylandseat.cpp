// The compositor asked for its seats and what they can do, over a connection of our own
// that is closed again before SDL opens its own.

#include "device/window/waylandseat.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Runs one short exchange with the compositor and turns the outcome into a message, empty meaning
// no objection. The registry callback binds each seat announced, and the seat callback merges what
// the seats report into one seatsearch, which both reach through their data pointer. Callbacks run
// only inside the two round trips, so the search can live on the caller's stack.
struct seatsearch {
    std::vector<wl_seat*> seats;
    uint32_t capabilities = 0;  // of every seat together
};

static void seatcapabilities(void* data, wl_seat*, uint32_t capabilities) {
    // Bits add up across seats: a pointer-only seat (1) and a keyboard-only seat (2) give 3, which
    // passes the keyboard test.
    static_cast<seatsearch*>(data)->capabilities |= capabilities;
}

static void seatname(void*, wl_seat*, const char*) {}

static const wl_seat_listener seatlistener = {
    .capabilities = seatcapabilities,
    .name = seatname,
};

static void registryglobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                           uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) != 0) {
        return;
    }
    auto* search = static_cast<seatsearch*>(data);
    auto* seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    // Added before control returns to the dispatch loop, so the seat's first capabilities event
    // finds its handler.
    wl_seat_add_listener(seat, &seatlistener, search);
    search->seats.push_back(seat);
}

static void registryremove(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener registrylistener = {
    .global = registryglobal,
    .global_remove = registryremove,
};

// Serves the messages only; the connection looks up its display itself.
static std::string displayname() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && name[0] != 0 ? name : "wayland-0";
}

std::string waylandkeyboardmissing() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return "";
    }
    seatsearch search;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registrylistener, &search);
    // The first round trip gives the globals, the second the seats' capabilities.
    bool answered = wl_display_roundtrip(display) >= 0 && wl_display_roundtrip(display) >= 0;
    // Proxies go before their connection; afterwards only the vector's emptiness and the merged
    // bits are read.
    for (wl_seat* seat : search.seats) {
        wl_seat_destroy(seat);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) {
        return "";
    }
    if (search.seats.empty()) {
        return "the Wayland display " + displayname() + " has no seat, so no keyboard";
    }
    if ((search.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0) {
        return "the Wayland display " + displayname() + " has no keyboard";
    }
    return "";
}
