// The Qt platform the windows ask for, from the session's variables.
#include <gtest/gtest.h>

#include "app/startup_qt.h"

namespace plovex {
namespace {

TEST(WindowPlatform, AWaylandSessionWithXWaylandRunsTheWindowsOnX) {
  struct Case {
    const char *chosen, *waylandDisplay, *sessionType;
    bool xReachable;
    const char* platform;
  };
  const Case cases[] = {
      {"", "wayland-0", "wayland", true, "xcb"},  // the Debian 12 desktop with XWayland
      {"", "wayland-0", "", true, "xcb"},
      {"", "", "wayland", true, "xcb"},
      {"", "wayland-0", "wayland", false, ""},  // no X: Wayland, the compositor places windows
      {"", "", "x11", true, ""},                // an X session: Qt's own choice (xcb)
      {"", "", "", true, ""},
      {"wayland", "wayland-0", "wayland", true, ""},  // the user's choice stays
      {"offscreen", "", "", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowPlatformFor(c.chosen, c.waylandDisplay, c.sessionType, c.xReachable),
              c.platform)
        << c.chosen << "|" << c.waylandDisplay << "|" << c.sessionType << "|" << c.xReachable;
  }
}

}  // namespace
}  // namespace plovex
