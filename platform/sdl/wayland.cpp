/*
 * Decides from the environment which display drivers may be tried, and probes a Wayland compositor
 * for a seat over a short connection of its own.
 */
#include "platform/sdl/wayland.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

const char* Named(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

static bool Forced(const char* driver) {
  const char* forced = Named("SDL_VIDEODRIVER");
  // A substring search, because the variable may hold a list: "wayland,x11" matches both drivers.
  return forced && std::strstr(forced, driver);
}

bool WaylandMayBeTried() {
  if (Named("SDL_VIDEODRIVER")) return Forced("wayland");
  // SDL tries Wayland when X11 does not answer too, on WAYLAND_DISPLAY or
  // the runtime folder's wayland-0.
  return Named("WAYLAND_DISPLAY") || Named("XDG_RUNTIME_DIR");
}

bool X11MayBeTried() { return Named("SDL_VIDEODRIVER") ? Forced("x11") : Named("DISPLAY") != nullptr; }

bool WaylandSeatOffered(bool& answered) {
  answered = false;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  bool seat = false;
  static const wl_registry_listener Listener = {
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &Listener, &seat);
  // The server answers requests in order, so when the roundtrip returns, the globals it announced
  // have passed through the listener and seat is settled.
  answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return answered && seat;
}
