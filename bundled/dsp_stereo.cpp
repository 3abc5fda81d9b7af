// Our DSP plug-in, two modules for stereo playback:
//  0 "Headphone crossfeed": each ear also hears the other channel, low-passed and a fraction of a
//    millisecond late, as it would from loudspeakers; hard-panned recordings stop tiring the ears.
//  1 "Stereo widener": the side signal (left minus right) made stronger or weaker.
// Mono tracks pass unchanged. The settings are shown and changed in the configure dialog (on the
// player's user-interface thread) while the hooks run on the decode thread: they travel as atomics.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "bundled/plugin_config.h"
#include "bundled/plugin_dialog.h"
#include "plugins/plovex_plugin.h"

namespace {

using plovex_bundled::ConfigNumber;

constexpr const char* CONFIG_NAME = "dsp_stereo";
constexpr double PI = 3.14159265358979323846;

// Crossfeed settings: how far below the direct sound the crossed sound lies, and where its
// low-pass sets in.
constexpr int FEED_MIN_DB10 = 30, FEED_MAX_DB10 = 150, FEED_DEFAULT_DB10 = 60;  // tenths of dB
constexpr int CUT_MIN_HZ = 300, CUT_MAX_HZ = 1200, CUT_DEFAULT_HZ = 700;
constexpr double CROSS_DELAY_S = 0.0003;  // the extra way round the head
constexpr int MAX_DELAY = 64;             // frames; 0.3 ms at up to 192 kHz
// Widener: the side signal in percent (100 leaves the sound as it is).
constexpr int WIDTH_MIN = 0, WIDTH_MAX = 250, WIDTH_DEFAULT = 160;

std::atomic<int> g_feedDb10{FEED_DEFAULT_DB10};
std::atomic<int> g_cutHz{CUT_DEFAULT_HZ};
std::atomic<int> g_width{WIDTH_DEFAULT};

void LoadSettings() {
  const auto v = plovex_bundled::LoadConfig(CONFIG_NAME);
  g_feedDb10 = static_cast<int>(
      ConfigNumber(v, "feedDb10", FEED_DEFAULT_DB10, FEED_MIN_DB10, FEED_MAX_DB10));
  g_cutHz = static_cast<int>(ConfigNumber(v, "cutHz", CUT_DEFAULT_HZ, CUT_MIN_HZ, CUT_MAX_HZ));
  g_width = static_cast<int>(ConfigNumber(v, "width", WIDTH_DEFAULT, WIDTH_MIN, WIDTH_MAX));
}

void SaveSettings() {
  plovex_bundled::SaveConfig(CONFIG_NAME, {{"feedDb10", std::to_string(g_feedDb10.load())},
                                           {"cutHz", std::to_string(g_cutHz.load())},
                                           {"width", std::to_string(g_width.load())}});
}

int16_t Clip(float v) {
  return static_cast<int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
}

// The decode thread's state of the crossfeed.
struct Crossfeed {
  int rate = 44100;
  int delay = 13;
  float lowpass[2] = {};             // low-passed left and right
  float history[2][MAX_DELAY] = {};  // their last values, for the delay
  int at = 0;
  int feedDb10 = -1, cutHz = -1;  // what the coefficients were made for
  float a = 0, cross = 0, norm = 1;

  void Reset(int sampleRate) {
    *this = Crossfeed();
    rate = sampleRate > 0 ? sampleRate : 44100;
    delay = std::clamp(static_cast<int>(std::lround(CROSS_DELAY_S * rate)), 1, MAX_DELAY - 1);
  }
  void Coefficients() {
    const int feed = g_feedDb10.load(std::memory_order_relaxed);
    const int cut = g_cutHz.load(std::memory_order_relaxed);
    if (feed == feedDb10 && cut == cutHz) return;
    feedDb10 = feed;
    cutHz = cut;
    a = static_cast<float>(1.0 - std::exp(-2.0 * PI * cut / rate));
    cross = static_cast<float>(std::pow(10.0, -feed / 200.0));
    norm = 1.0f / (1.0f + cross);  // a centred sound keeps its level
  }
  void Run(int16_t* pcm, int frames) {
    Coefficients();
    for (int f = 0; f < frames; ++f) {
      const float l = pcm[2 * f], r = pcm[2 * f + 1];
      lowpass[0] += a * (l - lowpass[0]);
      lowpass[1] += a * (r - lowpass[1]);
      history[0][at] = lowpass[0];
      history[1][at] = lowpass[1];
      const int late = (at - delay + MAX_DELAY) % MAX_DELAY;
      pcm[2 * f] = Clip((l + cross * history[1][late]) * norm);
      pcm[2 * f + 1] = Clip((r + cross * history[0][late]) * norm);
      at = (at + 1) % MAX_DELAY;
    }
  }
};

Crossfeed g_crossfeed;

void Widen(int16_t* pcm, int frames) {
  const float width = g_width.load(std::memory_order_relaxed) / 100.0f;
  for (int f = 0; f < frames; ++f) {
    const float l = pcm[2 * f], r = pcm[2 * f + 1];
    const float mid = (l + r) * 0.5f, side = (l - r) * 0.5f * width;
    pcm[2 * f] = Clip(mid + side);
    pcm[2 * f + 1] = Clip(mid - side);
  }
}

void Start(DspModule*) {
  LoadSettings();
}

void FormatChanged(DspModule* m) {
  g_crossfeed.Reset(m->sampleRate);
}

void CrossfeedHook(DspModule* m, short* pcm) {
  if (m->channels == 2) g_crossfeed.Run(pcm, m->blockSamples);
}

void WidenHook(DspModule* m, short* pcm) {
  if (m->channels == 2) Widen(pcm, m->blockSamples);
}

void Finish(DspModule*) {}

// A slider with its value shown beside it.
QSlider* AddSlider(QFormLayout* form, const char* label, int low, int high, int value,
                   std::function<QString(int)> text) {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(low, high);
  slider->setValue(value);
  auto* shown = new QLabel(text(value));
  shown->setMinimumWidth(70);
  QObject::connect(slider, &QSlider::valueChanged, shown,
                   [shown, text](int v) { shown->setText(text(v)); });
  auto* row = new QHBoxLayout;
  row->addWidget(slider, 1);
  row->addWidget(shown);
  form->addRow(label, row);
  return slider;
}

void Configure(DspModule* m) {
  LoadSettings();
  const bool crossfeed = m->title[0] == 'H';
  QDialog dialog(plovex_bundled::DialogParent());
  dialog.setWindowTitle(crossfeed ? "Headphone crossfeed" : "Stereo widener");
  auto* layout = new QVBoxLayout(&dialog);
  auto* about = new QLabel(
      crossfeed ? "Each ear also hears the other channel, softer, duller and a little late,\n"
                  "as from loudspeakers. Less feed sounds wider, more sounds narrower."
                : "Makes the difference between the channels stronger (wider)\n"
                  "or weaker (narrower). 100% leaves the sound as it is.");
  layout->addWidget(about);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  QSlider* feed = nullptr;
  QSlider* cut = nullptr;
  QSlider* width = nullptr;
  if (crossfeed) {
    feed = AddSlider(form, "Crossed sound below direct:", FEED_MIN_DB10, FEED_MAX_DB10,
                     g_feedDb10.load(),
                     [](int v) { return QString::number(v / 10.0, 'f', 1) + " dB"; });
    cut = AddSlider(form, "Low-pass from:", CUT_MIN_HZ, CUT_MAX_HZ, g_cutHz.load(),
                    [](int v) { return QString::number(v) + " Hz"; });
  } else {
    width = AddSlider(form, "Width:", WIDTH_MIN, WIDTH_MAX, g_width.load(),
                      [](int v) { return QString::number(v) + " %"; });
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  plovex_bundled::StyleDialog(&dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  if (feed) g_feedDb10 = feed->value();
  if (cut) g_cutHz = cut->value();
  if (width) g_width = width->value();
  SaveSettings();
}

DspModule g_modules[2] = {
    {"Headphone crossfeed", 0, nullptr, 0, 0, 0, Configure, Start, FormatChanged, CrossfeedHook,
     nullptr, nullptr, Finish},
    {"Stereo widener", 0, nullptr, 0, 0, 0, Configure, Start, FormatChanged, WidenHook, nullptr,
     nullptr, Finish},
};

DspModule* GetModule(int index) {
  return index >= 0 && index < 2 ? &g_modules[index] : nullptr;
}

DspHeader g_header = {DSP_ABI_VERSION, "Plovex stereo for headphones", GetModule};

}  // namespace

PLOVEX_PLUGIN_EXPORT DspHeader* plovexDSPGetHeader(void) {
  return &g_header;
}
