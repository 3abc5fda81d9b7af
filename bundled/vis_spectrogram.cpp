// Our visualization plug-in: a window of its own with a large spectrum analyzer above (bars on a
// logarithmic frequency scale, with falling peak caps) and a scrolling spectrogram below (time to
// the right, low notes at the bottom), both in step with what is heard.
//
// The window lives on the plug-in thread. Qt widgets cannot, so it is a plain X11 window made
// through XCB (which may be used from any thread) on a display connection of its own, drawn from
// a picture in memory. It is placed below the player's main window (parentWindow) and closes the
// plug-in when its window is closed. The configure dialog (a Qt dialog on the player's
// user-interface thread) chooses the colours, the peak caps and the speed.
#include <xcb/xcb.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bundled/plugin_config.h"
#include "bundled/plugin_dialog.h"
#include "plugins/plovex_plugin.h"

namespace {

constexpr const char* CONFIG_NAME = "vis_spectrogram";
constexpr int WIDTH = 576, HEIGHT = 360;
constexpr int SPLIT = 150;  // analyzer above, spectrogram below
constexpr int BARS = 48, BAR_GAP = 2;
constexpr int LINES = 576;
constexpr int INTERVAL_MIN = 10, INTERVAL_MAX = 60, INTERVAL_DEFAULT = 20;
constexpr const char* SCHEME_NAMES[3] = {"Fire", "Ice", "Phosphor"};

std::atomic<int> g_scheme{0};
std::atomic<int> g_peaks{1};
std::atomic<int> g_interval{INTERVAL_DEFAULT};

void LoadSettings() {
  const auto v = plovex_bundled::LoadConfig(CONFIG_NAME);
  g_scheme = static_cast<int>(plovex_bundled::ConfigNumber(v, "scheme", 0, 0, 2));
  g_peaks = static_cast<int>(plovex_bundled::ConfigNumber(v, "peaks", 1, 0, 1));
  g_interval = static_cast<int>(
      plovex_bundled::ConfigNumber(v, "intervalMs", INTERVAL_DEFAULT, INTERVAL_MIN, INTERVAL_MAX));
}

void SaveSettings() {
  plovex_bundled::SaveConfig(CONFIG_NAME, {{"scheme", std::to_string(g_scheme.load())},
                                           {"peaks", std::to_string(g_peaks.load())},
                                           {"intervalMs", std::to_string(g_interval.load())}});
}

// A spectrum byte (1 = 1/255 of full scale) on a scale of 48 dB: 0 for silence, 1 for full.
float Level(int byte) {
  static const std::vector<float> table = [] {
    std::vector<float> t(256);
    for (int b = 1; b < 256; ++b)
      t[b] = std::max(0.0f, 1.0f + 20.0f * std::log10(b / 255.0f) / 48.0f);
    return t;
  }();
  return table[static_cast<size_t>(std::clamp(byte, 0, 255))];
}

uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(std::clamp(r, 0, 255) << 16 | std::clamp(g, 0, 255) << 8 |
                               std::clamp(b, 0, 255));
}

// A colour for a level 0..1 in the chosen scheme.
uint32_t Heat(double v, int scheme) {
  v = std::clamp(v, 0.0, 1.0);
  const double r = std::sqrt(v);
  switch (scheme) {
    case 1:  // ice: black, deep blue, cyan, white
      return Rgb(static_cast<int>(255 * v * v), static_cast<int>(255 * v),
                 static_cast<int>(80 + 175 * r));
    case 2:  // phosphor: black to bright green
      return Rgb(static_cast<int>(120 * v * v), static_cast<int>(40 + 215 * r),
                 static_cast<int>(60 * v));
    default:  // fire: black, red, orange, yellow, white
      return Rgb(static_cast<int>(510 * r), static_cast<int>(400 * v - 60),
                 static_cast<int>(300 * v * v - 40));
  }
}

struct Window {
  xcb_connection_t* c = nullptr;
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  xcb_atom_t deleteAtom = 0;
  uint8_t depth = 24;
  uint32_t maxRows = 1;  // rows per put-image request
  std::vector<uint32_t> pixels = std::vector<uint32_t>(WIDTH * HEIGHT);
  // The picture's state.
  float bars[BARS] = {};
  float peaks[BARS] = {};
  int peakHold[BARS] = {};
  int lineOfBar[BARS + 1] = {};
  int lineOfRow[HEIGHT - SPLIT] = {};
  bool exposed = false;
};

Window g_window;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : 0;
  free(r);
  return a;
}

// Logarithmic frequency scales: bar b and spectrogram row y cover lines from ... to ...
void BuildScales(Window& w) {
  const double low = 1.0, high = LINES;
  for (int b = 0; b <= BARS; ++b)
    w.lineOfBar[b] =
        std::clamp(static_cast<int>(low * std::pow(high / low, double(b) / BARS)), 0, LINES);
  for (int b = 1; b <= BARS; ++b) w.lineOfBar[b] = std::max(w.lineOfBar[b], w.lineOfBar[b - 1] + 1);
  const int rows = HEIGHT - SPLIT;
  for (int y = 0; y < rows; ++y)
    w.lineOfRow[y] = std::clamp(
        static_cast<int>(std::pow(high / low, double(rows - 1 - y) / rows) * low), 0, LINES - 1);
}

int Open(VisModule* m) {
  Window& w = g_window;
  w = Window();
  BuildScales(w);
  int screenNumber = 0;
  w.c = xcb_connect(nullptr, &screenNumber);
  if (!w.c || xcb_connection_has_error(w.c)) {
    if (w.c) xcb_disconnect(w.c);
    w.c = nullptr;
    return 1;  // no X display (a Wayland desktop without XWayland): nothing to show on
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(w.c));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;
  w.depth = screen->root_depth;
  if (w.depth != 24 && w.depth != 32) {
    xcb_disconnect(w.c);
    w.c = nullptr;
    return 1;
  }
  // Place it below the player when its window is known.
  int16_t x = 60, y = 60;
  if (m->parentWindow) {
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        w.c,
        xcb_translate_coordinates(w.c, static_cast<xcb_window_t>(m->parentWindow), screen->root, 0,
                                  0),
        nullptr);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(
        w.c, xcb_get_geometry(w.c, static_cast<xcb_window_t>(m->parentWindow)), nullptr);
    if (t && g) {
      x = t->dst_x;
      y = static_cast<int16_t>(t->dst_y + g->height + 4);
    }
    free(t);
    free(g);
  }
  w.window = xcb_generate_id(w.c);
  const uint32_t values[2] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE |
                                                       XCB_EVENT_MASK_KEY_PRESS |
                                                       XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(w.c, XCB_COPY_FROM_PARENT, w.window, screen->root, x, y, WIDTH, HEIGHT, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const char* title = "Plovex spectrogram";
  xcb_change_property(w.c, XCB_PROP_MODE_REPLACE, w.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(strlen(title)), title);
  const char wmClass[] = "vis_spectrogram\0Plovex";
  xcb_change_property(w.c, XCB_PROP_MODE_REPLACE, w.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      sizeof wmClass, wmClass);
  const xcb_atom_t protocols = Atom(w.c, "WM_PROTOCOLS");
  w.deleteAtom = Atom(w.c, "WM_DELETE_WINDOW");
  xcb_change_property(w.c, XCB_PROP_MODE_REPLACE, w.window, protocols, XCB_ATOM_ATOM, 32, 1,
                      &w.deleteAtom);
  // Without a place in its size hints a window manager puts a new window where it likes (over
  // the player, often): the hints ask for the place chosen above and the picture's size.
  constexpr uint32_t US_POSITION = 1, P_POSITION = 4, P_SIZE = 8;
  const uint32_t hints[18] = {US_POSITION | P_POSITION | P_SIZE, static_cast<uint32_t>(x),
                              static_cast<uint32_t>(y), WIDTH, HEIGHT};
  xcb_change_property(w.c, XCB_PROP_MODE_REPLACE, w.window, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  if (m->parentWindow) {
    const xcb_window_t parent = static_cast<xcb_window_t>(m->parentWindow);
    xcb_change_property(w.c, XCB_PROP_MODE_REPLACE, w.window, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &parent);
  }
  w.gc = xcb_generate_id(w.c);
  xcb_create_gc(w.c, w.gc, w.window, 0, nullptr);
  // Rows per image request: the request must stay below the server's limit (in 4-byte units).
  const uint32_t maxBytes = xcb_get_maximum_request_length(w.c) * 4;
  w.maxRows = std::max<uint32_t>(1, (maxBytes - 64) / (WIDTH * 4));
  xcb_map_window(w.c, w.window);
  xcb_flush(w.c);
  return 0;
}

void Put(Window& w, int top, int rows) {
  while (rows > 0) {
    const int n = std::min<int>(rows, static_cast<int>(w.maxRows));
    xcb_put_image(w.c, XCB_IMAGE_FORMAT_Z_PIXMAP, w.window, w.gc, WIDTH, static_cast<uint16_t>(n),
                  0, static_cast<int16_t>(top), 0, w.depth, static_cast<uint32_t>(n * WIDTH * 4),
                  reinterpret_cast<const uint8_t*>(&w.pixels[static_cast<size_t>(top) * WIDTH]));
    top += n;
    rows -= n;
  }
}

void Paint(Window& w, const VisModule* m) {
  const int scheme = g_scheme.load(std::memory_order_relaxed);
  const bool caps = g_peaks.load(std::memory_order_relaxed) != 0;
  // The analyzer: each bar the loudest line of its band, rising at once and falling slowly.
  uint32_t* p = w.pixels.data();
  std::fill(p, p + SPLIT * WIDTH, Rgb(8, 8, 12));
  for (int y = 0; y < SPLIT; y += 15)
    std::fill(p + y * WIDTH, p + y * WIDTH + WIDTH, Rgb(24, 24, 32));
  const int barWidth = WIDTH / BARS;
  for (int b = 0; b < BARS; ++b) {
    int top = 0;
    for (int i = w.lineOfBar[b]; i < w.lineOfBar[b + 1]; ++i)
      top = std::max(top, int(m->spectrum[0][i]));
    const float level = Level(top);
    w.bars[b] = std::max(level, w.bars[b] - 0.025f);
    if (w.bars[b] >= w.peaks[b]) {
      w.peaks[b] = w.bars[b];
      w.peakHold[b] = 25;
    } else if (w.peakHold[b] > 0) {
      --w.peakHold[b];
    } else {
      w.peaks[b] = std::max(0.0f, w.peaks[b] - 0.01f);
    }
    const int h = static_cast<int>(w.bars[b] * (SPLIT - 4));
    const int x0 = b * barWidth, x1 = x0 + barWidth - BAR_GAP;
    for (int y = 0; y < h; ++y) {
      const uint32_t colour = Heat(0.25 + 0.75 * y / double(SPLIT), scheme);
      uint32_t* row = p + (SPLIT - 1 - y) * WIDTH;
      std::fill(row + x0, row + x1, colour);
    }
    if (caps && w.peaks[b] > 0.01f) {
      const int y = SPLIT - 2 - static_cast<int>(w.peaks[b] * (SPLIT - 4));
      std::fill(p + y * WIDTH + x0, p + y * WIDTH + x1, Rgb(230, 230, 240));
    }
  }
  // The spectrogram: everything moves one column left, the newest column comes in at the right.
  for (int y = SPLIT; y < HEIGHT; ++y) {
    uint32_t* row = p + y * WIDTH;
    std::memmove(row, row + 1, (WIDTH - 1) * sizeof(uint32_t));
    const int line = w.lineOfRow[y - SPLIT];
    const int next = y - SPLIT + 1 < HEIGHT - SPLIT ? w.lineOfRow[y - SPLIT + 1] : 0;
    int top = 0;
    for (int i = std::min(line, next); i <= std::max(line, next); ++i)
      top = std::max(top, int(m->spectrum[0][i]));
    row[WIDTH - 1] = Heat(Level(top), scheme);
  }
  Put(w, 0, HEIGHT);
  xcb_flush(w.c);
}

int VisStart(VisModule* m) {
  LoadSettings();
  m->intervalMs = g_interval.load();
  return Open(m);
}

int VisDraw(VisModule* m) {
  Window& w = g_window;
  if (!w.c || xcb_connection_has_error(w.c)) return 1;
  m->intervalMs = g_interval.load(std::memory_order_relaxed);
  while (xcb_generic_event_t* e = xcb_poll_for_event(w.c)) {
    const uint8_t type = e->response_type & 0x7F;
    bool close = false;
    if (type == XCB_CLIENT_MESSAGE) {
      auto* cm = reinterpret_cast<xcb_client_message_event_t*>(e);
      close = cm->data.data32[0] == w.deleteAtom;
    } else if (type == XCB_KEY_PRESS) {
      close = reinterpret_cast<xcb_key_press_event_t*>(e)->detail == 9;  // Escape
    } else if (type == XCB_DESTROY_NOTIFY) {
      close = true;  // someone else destroyed the window
    } else if (type == 0) {
      close = reinterpret_cast<xcb_generic_error_t*>(e)->error_code == XCB_WINDOW;
    } else if (type == XCB_EXPOSE) {
      w.exposed = true;
    }
    free(e);
    if (close) return 1;
  }
  Paint(w, m);
  return 0;
}

void VisFinish(VisModule*) {
  Window& w = g_window;
  if (!w.c) return;
  xcb_destroy_window(w.c, w.window);
  xcb_flush(w.c);
  xcb_disconnect(w.c);
  w.c = nullptr;
}

void VisConfigure(VisModule*) {
  LoadSettings();
  QDialog dialog(plovex_bundled::DialogParent());
  dialog.setWindowTitle("Spectrogram");
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  auto* scheme = new QComboBox;
  for (const char* name : SCHEME_NAMES) scheme->addItem(name);
  scheme->setCurrentIndex(g_scheme.load());
  auto* peaks = new QCheckBox("Peak caps on the bars");
  peaks->setChecked(g_peaks.load() != 0);
  auto* interval = new QSpinBox;
  interval->setRange(INTERVAL_MIN, INTERVAL_MAX);
  interval->setSuffix(" ms");
  interval->setValue(g_interval.load());
  form->addRow("Colours:", scheme);
  form->addRow(peaks);
  form->addRow("Draw every:", interval);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  plovex_bundled::StyleDialog(&dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  g_scheme = scheme->currentIndex();
  g_peaks = peaks->isChecked() ? 1 : 0;
  g_interval = interval->value();
  SaveSettings();
}

VisModule g_module = {"Spectrum and spectrogram",
                      0,
                      nullptr,
                      0,
                      0,
                      0,
                      INTERVAL_DEFAULT,
                      1,
                      0,
                      {},
                      {},
                      VisConfigure,
                      VisStart,
                      VisDraw,
                      VisFinish};

VisModule* GetModule(int index) {
  return index == 0 ? &g_module : nullptr;
}

VisHeader g_header = {VIS_ABI_VERSION, "Plovex spectrogram", GetModule};

}  // namespace

PLOVEX_PLUGIN_EXPORT VisHeader* plovexVisGetHeader(void) {
  return &g_header;
}
