// The spectrogram plug-in's window on a real X server (Xvfb): it asks the window manager for its
// place below the player's main window, so it does not open over the player.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>

#include "plugins/plovex_plugin.h"
#include "tests/system/virtual_display.h"

namespace {

using plovex::VirtualDisplay;

// Reads up to 64 four-byte units, that is 256 bytes, of the window's name. The value has no
// terminating zero, so its length is passed along. A window without a name, or a failed request,
// gives an empty string.
std::string NameOf(xcb_connection_t* c, xcb_window_t w) {
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
  std::string name;
  if (r)
    name.assign(static_cast<const char*>(xcb_get_property_value(r)),
                xcb_get_property_value_length(r));
  free(r);
  return name;
}

TEST(SpectrogramWindow, AsksForItsPlaceBelowThePlayer) {
  const std::string library = std::string(PLOVEX_BINARY_DIR) + "/vis_spectrogram.so";
  if (access(library.c_str(), R_OK) != 0) GTEST_SKIP() << "the spectrogram plug-in is not built";
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb (package xvfb)";
  VirtualDisplay display;
  ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
  char dir[] = "/tmp/plovex-spectrogram-XXXXXX";
  // Both variables are set before the plug-in is loaded, so it finds no saved settings and opens
  // its window on the virtual display. mkdtemp writes the final name into dir, which is why dir is
  // an array and not a literal.
  setenv("XDG_CONFIG_HOME", mkdtemp(dir), 1);
  setenv("DISPLAY", display.name.c_str(), 1);

  // The player's main window, 275 x 116 at (200, 150).
  xcb_connection_t* c = xcb_connect(display.name.c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t player = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, player, screen->root, 200, 150, 275, 116, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(c, player);
  xcb_flush(c);
  // Requests of one connection are handled in order, so this reply proves that the player's window
  // exists before the plug-in, on another connection, asks about it. The reply itself is not used.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has it

  void* lib = dlopen(library.c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto entry = reinterpret_cast<VisGetHeaderFunction>(dlsym(lib, VIS_ENTRY_NAME));
  ASSERT_NE(entry, nullptr);
  VisModule* m = entry()->getModule(0);
  ASSERT_NE(m, nullptr);
  // The module's fields must be filled in before start, which opens the window and places it by
  // parentWindow.
  m->parentWindow = player;
  m->sampleRate = 44100;
  m->channels = 2;
  ASSERT_EQ(m->start(m), 0);

  // Lists only direct children of the root, so the search relies on no window manager having put
  // the window inside a frame.
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
  ASSERT_NE(tree, nullptr);
  xcb_window_t spectrogram = 0;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
    if (NameOf(c, children[i]) == "Plovex spectrogram") spectrogram = children[i];
  free(tree);
  ASSERT_NE(spectrogram, 0u) << "the window is open";

  xcb_get_property_reply_t* hints = xcb_get_property_reply(
      c,
      xcb_get_property(c, 0, spectrogram, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
      nullptr);
  ASSERT_NE(hints, nullptr);
  // 18 fields of 32 bits were asked for, and the length is in bytes: 72.
  ASSERT_EQ(xcb_get_property_value_length(hints), 18 * 4) << "size hints are set";
  const auto* h = static_cast<const uint32_t*>(xcb_get_property_value(hints));
  // Field 0 holds the flags, fields 1 and 2 the x and y asked for.
  EXPECT_NE(h[0] & 1u, 0u) << "USPosition";
  EXPECT_NE(h[0] & 4u, 0u) << "PPosition";
  EXPECT_EQ(static_cast<int32_t>(h[1]), 200) << "left-aligned with the player";
  // The player's top at 150 plus its height of 116 gives 266, and a gap of 4 makes 270.
  EXPECT_EQ(static_cast<int32_t>(h[2]), 150 + 116 + 4) << "just below it";
  free(hints);

  // The module closes its window while the display still runs; the virtual display ends only when
  // the test returns.
  m->finish(m);
  xcb_disconnect(c);
}

}  // namespace
