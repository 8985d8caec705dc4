#include "platform/sdl/wayland.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

bool WaylandChosen() {
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (forced && *forced) return std::strncmp(forced, "wayland", 7) == 0;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(x11 && *x11) && wayland && *wayland;
}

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
  answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return answered && seat;
}
