// The spectrogram plug-in's window on a real X server (Xvfb): it asks the window manager for its
// place below the player's main window, so it does not open over the player.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>

#include "plugins/plovex_plugin.h"

namespace {

// Xvfb on a display number of its own choosing; stopped at the end.
struct VirtualDisplay {
  pid_t pid = -1;
  std::string name;
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number and the newline apart, and stops if the pipe is closed between the
    // two: read up to the newline.
    std::string text;
    char c;
    while (pid > 0 && text.find('\n') == std::string::npos && read(fds[0], &c, 1) == 1) text += c;
    close(fds[0]);
    if (!text.empty() && text.back() == '\n') name = ":" + text.substr(0, text.size() - 1);
  }
  ~VirtualDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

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
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has it

  void* lib = dlopen(library.c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto entry = reinterpret_cast<VisGetHeaderFunction>(dlsym(lib, VIS_ENTRY_NAME));
  ASSERT_NE(entry, nullptr);
  VisModule* m = entry()->getModule(0);
  ASSERT_NE(m, nullptr);
  m->parentWindow = player;
  m->sampleRate = 44100;
  m->channels = 2;
  ASSERT_EQ(m->start(m), 0);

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
  ASSERT_EQ(xcb_get_property_value_length(hints), 18 * 4) << "size hints are set";
  const auto* h = static_cast<const uint32_t*>(xcb_get_property_value(hints));
  EXPECT_NE(h[0] & 1u, 0u) << "USPosition";
  EXPECT_NE(h[0] & 4u, 0u) << "PPosition";
  EXPECT_EQ(static_cast<int32_t>(h[1]), 200) << "left-aligned with the player";
  EXPECT_EQ(static_cast<int32_t>(h[2]), 150 + 116 + 4) << "just below it";
  free(hints);

  m->finish(m);
  xcb_disconnect(c);
}

}  // namespace
