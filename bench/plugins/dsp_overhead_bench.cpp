// bench_dsp_overhead FILE [ROUNDS]: writes FILE through the engine's WAV output (decoding as fast
// as it goes) alternately with no DSP plug-in and with one whose hooks do nothing, ROUNDS times
// each (default 11), and prints the CPU time of every run, the medians and the spread of each
// set: the empty plug-in's cost against the run-to-run noise.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_output.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "engine/wav_writer.h"
#include "playlist/playlist.h"
#include "plugins/dsp_plugin_host.h"
#include "plugins/plugin_files.h"
#include "plugins/plugin_host.h"
#include "settings/settings.h"
#include "tests/engine/headless_wiring.h"
#include "tests/plugins/plugin_directory.h"

namespace {

double ThreadsCpu() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double Run(const char* file, const std::string& dir, bool plugin) {
  using namespace plovex;
  SetSettingsText(settings.dspPluginFile, plugin ? "dsp_empty.so" : "");
  ReloadDspPlugin();
  if (plugin != DspPluginLoaded()) {
    std::fprintf(stderr, "the empty plug-in did not load from %s\n", DSP_EMPTY_DIR);
    std::exit(1);
  }
  HeadlessClear();
  PlaylistClear();
  PlaylistAppend(file, "bench", -1);
  PlaylistSetCurrent(0);
  const double cpu0 = ThreadsCpu();
  Play();
  if (!PlaybackPlaying()) {
    std::fprintf(stderr, "could not play %s\n", file);
    std::exit(1);
  }
  while (HeadlessSnapshot().endOfTrackPosts == 0)
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  Stop();
  const double cpu = ThreadsCpu() - cpu0;
  unlink(WavFilePath("bench", dir).c_str());
  return cpu;
}

void Print(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%s: median %.4f s, spread %.4f s (min %.4f, max %.4f)\n", what, v[v.size() / 2],
              v.back() - v.front(), v.front(), v.back());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plovex;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
  WireHeadlessHost(true);
  SetPluginHost(&ThePluginHost());
  SetPluginDirectory(DSP_EMPTY_DIR);
  char pattern[] = "/dev/shm/plovex-dsp-bench-XXXXXX";
  const char* made = mkdtemp(pattern);
  const std::string dir = std::string(made ? made : "/tmp") + "/";
  settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
  SetSettingsText(settings.wavOutputDir, dir);
  std::vector<double> none, empty;
  for (int r = 0; r < rounds; ++r) {
    none.push_back(Run(argv[1], dir, false));
    empty.push_back(Run(argv[1], dir, true));
    std::printf("round %2d: no plug-in %.4f s, empty plug-in %.4f s\n", r + 1, none.back(),
                empty.back());
  }
  Print("no plug-in   ", none);
  Print("empty plug-in", empty);
  UnloadDspPlugin();
  rmdir(dir.c_str());
  return 0;
}
