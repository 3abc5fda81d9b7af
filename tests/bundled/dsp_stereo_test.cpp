// The stereo DSP plug-in as the host drives it: the crossfeed carries low notes to the other ear
// a little late and keeps high ones mostly on their side; the widener scales the side signal;
// mono passes unchanged.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "plugins/plovex_plugin.h"

namespace {

constexpr double PI = 3.14159265358979323846;

DspModule* Module(int index) {
  // Settings from an empty folder: the defaults.
  static const bool env = [] {
    char dir[] = "/tmp/plovex-bundled-XXXXXX";
    setenv("XDG_CONFIG_HOME", mkdtemp(dir), 1);
    return true;
  }();
  (void)env;
  void* lib = dlopen((std::string(PLOVEX_BINARY_DIR) + "/dsp_stereo.so").c_str(), RTLD_NOW);
  if (!lib) return nullptr;
  auto entry = reinterpret_cast<DspGetHeaderFunction>(dlsym(lib, DSP_ENTRY_NAME));
  DspHeader* h = entry ? entry() : nullptr;
  if (!h || h->abiVersion != DSP_ABI_VERSION) return nullptr;
  DspModule* m = h->getModule(index);
  if (!m) return nullptr;
  m->start(m);
  m->channels = 2;
  m->sampleRate = 44100;
  m->blockSamples = 576;
  m->formatChanged(m);
  return m;
}

// Runs `granules` granules of a sine on the left (and `rightToo` on the right as well) through
// the module; returns the RMS of each output channel over the last granule.
std::vector<double> RunSine(DspModule* m, double hz, bool rightToo, int granules,
                            std::vector<short>* last = nullptr) {
  std::vector<short> pcm(576 * 2);
  double rms[2] = {};
  for (int g = 0; g < granules; ++g) {
    for (int f = 0; f < 576; ++f) {
      const short v = static_cast<short>(10000 * std::sin(2 * PI * hz * (g * 576 + f) / 44100));
      pcm[2 * f] = v;
      pcm[2 * f + 1] = rightToo ? v : 0;
    }
    m->sampleHook(m, pcm.data());
  }
  for (int f = 0; f < 576; ++f)
    for (int c = 0; c < 2; ++c) rms[c] += static_cast<double>(pcm[2 * f + c]) * pcm[2 * f + c];
  if (last) *last = pcm;
  return {std::sqrt(rms[0] / 576), std::sqrt(rms[1] / 576)};
}

TEST(DspStereo, CrossfeedCarriesLowNotesToTheOtherEarAndKeepsHighOnes) {
  DspModule* m = Module(0);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->title, "Headphone crossfeed");
  const std::vector<double> low = RunSine(m, 100, false, 20);
  const double lowRatio = low[1] / low[0];
  // 6 dB below direct: about half, almost unfiltered at 100 Hz.
  EXPECT_GT(lowRatio, 0.4);
  EXPECT_LT(lowRatio, 0.55);
  const std::vector<double> high = RunSine(m, 8000, false, 20);
  EXPECT_LT(high[1] / high[0], 0.05) << "the crossed sound is low-passed";
  // A centred sound keeps its level within 1 dB (the late crossed part shifts its phase a
  // little) and stays centred.
  const std::vector<double> centre = RunSine(m, 100, true, 20);
  EXPECT_GT(centre[0] / (10000 / std::sqrt(2.0)), 0.89);
  EXPECT_LT(centre[0] / (10000 / std::sqrt(2.0)), 1.0);
  EXPECT_NEAR(centre[0], centre[1], 1);
}

TEST(DspStereo, WidenerScalesOnlyTheSideSignal) {
  DspModule* m = Module(1);
  ASSERT_NE(m, nullptr);
  std::vector<short> out;
  const std::vector<double> centre = RunSine(m, 440, true, 1, &out);
  EXPECT_NEAR(centre[0], centre[1], 0.5) << "the middle is left alone";
  const std::vector<double> side = RunSine(m, 440, false, 1);
  // Left only at width 1.6: left = (1 + 1.6) / 2, right = (1 - 1.6) / 2 of the input.
  EXPECT_NEAR(side[0] / (10000 / std::sqrt(2.0)), 1.3, 0.01);
  EXPECT_NEAR(side[1] / (10000 / std::sqrt(2.0)), 0.3, 0.01);
}

TEST(DspStereo, MonoPassesUnchanged) {
  for (int index = 0; index < 2; ++index) {
    DspModule* m = Module(index);
    ASSERT_NE(m, nullptr);
    m->channels = 1;
    m->formatChanged(m);
    std::vector<short> pcm(576 * 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<short>(i * 37);
    const std::vector<short> before = pcm;
    m->sampleHook(m, pcm.data());
    EXPECT_EQ(pcm, before) << index;
    m->channels = 2;
    m->formatChanged(m);
  }
}

}  // namespace
