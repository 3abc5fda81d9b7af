// The visualization's own X connection: one image request per shown frame, holding only the rows
// that changed, written out at once and never waited on. The errors the server may send back (a
// window that went away) are read and dropped.
#include "ui/main/vis_x11_copy.h"

#include "ui/skin/skin.h"
#include "vis/vis_display.h"

#include <QGuiApplication>

#include <array>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <pthread.h>

#ifdef PLOVEX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace plovex {

#ifdef PLOVEX_HAVE_XCB

namespace {

constexpr int MAX_COPY_PIXELS = 2 * VIS_WIDTH * 2 * VIS_HEIGHT;  // the larger area, doubled
constexpr int DRAIN_EVERY = 64;  // copies between reads of what the server sent back

struct VisX11 {
  xcb_connection_t* connection = nullptr;
  xcb_gcontext_t gc = 0;
  uint32_t window = 0;
  bool shown = false;  // a window was named (unusable or not)
  uint8_t depth = 0;
  int scale = 1;
  int wholeAreaDue = 0;
  int sinceDrain = 0;
  std::array<uint32_t, MAX_COPY_PIXELS> pixels{};
};

VisX11 x11;

// A write to a display that went away raises SIGPIPE in the writing thread, which would end the
// player before it sees the loss and saves what it has: held while the connection is written,
// and taken back when the write failed.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  ~PipeSignalHeld() {
    if (x11.connection == nullptr || xcb_connection_has_error(x11.connection)) {
      const timespec none{};
      while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t before_;
};

void Disconnect() {
  if (x11.connection) xcb_disconnect(x11.connection);
  x11.connection = nullptr;
  x11.window = 0;
  x11.shown = false;
  x11.gc = 0;
}

// Reads and drops the errors queued on the connection; a lost connection is closed.
void Drain(bool read) {
  while (xcb_generic_event_t* e = read ? xcb_poll_for_event(x11.connection)
                                       : xcb_poll_for_queued_event(x11.connection))
    std::free(e);
  if (xcb_connection_has_error(x11.connection)) Disconnect();
}

// The window's pixels are 32-bit words, least significant byte first, red in bits 16-23, green in
// 8-15 and blue in 0-7: the back buffer's own layout.
uint8_t PlainDepth(xcb_window_t window) {
  xcb_connection_t* c = x11.connection;
  xcb_get_geometry_cookie_t gc = xcb_get_geometry(c, window);
  xcb_get_window_attributes_cookie_t ac = xcb_get_window_attributes(c, window);
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(c, gc, nullptr), &std::free);
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
      xcb_get_window_attributes_reply(c, ac, nullptr), &std::free);
  if (!geometry || !attributes) return 0;
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return 0;
  bool formatPlain = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == geometry->depth)
      formatPlain = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  if (!formatPlain) return 0;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == attributes->visual)
          return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                         v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                         v.data->blue_mask == 0xFF
                     ? geometry->depth
                     : 0;
  return 0;
}

}  // namespace

bool VisX11Open() {
  std::lock_guard<std::recursive_mutex> guard(skin.lock);
  if (x11.connection) return true;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  x11.connection = c;
  return true;
}

bool VisX11Opened() {
  return x11.connection != nullptr;
}

void VisX11SetTarget(uint32_t window, int scale) {
  if (!x11.connection || (window == x11.window && scale == x11.scale)) return;
  const PipeSignalHeld held;
  if (x11.gc) xcb_free_gc(x11.connection, x11.gc);
  x11.gc = 0;
  x11.window = 0;
  x11.shown = window != 0;
  x11.scale = scale;
  x11.depth = window ? PlainDepth(window) : 0;
  if (x11.connection && x11.depth) {
    x11.gc = xcb_generate_id(x11.connection);
    const uint32_t noExposures = 0;
    xcb_create_gc(x11.connection, x11.gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    x11.window = window;
    x11.wholeAreaDue = 2;
  }
  if (x11.connection) {
    xcb_flush(x11.connection);
    Drain(true);
  }
}

void VisX11WindowPainted() {
  x11.wholeAreaDue = 2;
}

bool VisX11WholeAreaDue() {
  if (x11.wholeAreaDue <= 0) return false;
  --x11.wholeAreaDue;
  return true;
}

bool VisX11Copy(int x, int y, int w, int h) {
  if (!x11.connection) return false;
  if (!x11.shown) return true;  // hidden: nothing to show
  if (!x11.window) return false;
  const int s = x11.scale;
  const QImage& from = skin.backBuffer;
  if (w <= 0 || h <= 0 || w * s * h * s > MAX_COPY_PIXELS || from.format() != QImage::Format_RGB32 ||
      !from.rect().contains(QRect(x, y, w, h)))
    return false;
  const PipeSignalHeld held;
  uint32_t* to = x11.pixels.data();
  for (int row = 0; row < h * s; ++row) {
    const auto* line = reinterpret_cast<const uint32_t*>(from.constScanLine(y + row / s)) + x;
    for (int i = 0; i < w * s; ++i) *to++ = line[i / s];
  }
  xcb_put_image(x11.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x11.window, x11.gc,
                static_cast<uint16_t>(w * s), static_cast<uint16_t>(h * s),
                static_cast<int16_t>(x * s), static_cast<int16_t>(y * s), 0, x11.depth,
                static_cast<uint32_t>(w * s * h * s * 4),
                reinterpret_cast<const uint8_t*>(x11.pixels.data()));
  xcb_flush(x11.connection);
  Drain(++x11.sinceDrain % DRAIN_EVERY == 0);
  return true;
}

void VisX11Close() {
  if (!x11.connection) return;
  const PipeSignalHeld held;
  if (x11.gc) xcb_free_gc(x11.connection, x11.gc);
  Disconnect();
}

#else  // without libxcb the pictures always take the window's repaint

bool VisX11Open() {
  return false;
}
bool VisX11Opened() {
  return false;
}
void VisX11SetTarget(uint32_t, int) {}
void VisX11WindowPainted() {}
bool VisX11WholeAreaDue() {
  return false;
}
bool VisX11Copy(int, int, int, int) {
  return false;
}
void VisX11Close() {}

#endif

}  // namespace plovex
