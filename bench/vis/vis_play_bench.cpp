// bench_vis_play FILE [SECONDS] [ROUNDS]: plays FILE through the engine to the simulated device in
// real time, alternately without and with the built-in visualization (its timer at about 76
// ticks a second, redrawing as the default refresh setting asks, each picture turned into screen
// colours as the window does), and prints the whole process's CPU time for each round of SECONDS
// (default 10) and the difference the visualization makes, as a share of one core.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/engine_shell.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "platform/audio_device_sim.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/engine/headless_wiring.h"
#include "vis/vis_display.h"

namespace {

double ProcessCpu() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

uint32_t g_screen[plovex::VIS_HEIGHT * plovex::VIS_WIDTH];

// What the main window does with a picture: palette indices to screen colours.
void ToScreen(const plovex::VisDisplay& d, bool) {
  static uint32_t colours[23];
  for (int i = 0; i < 23; ++i) colours[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0A0B0C);
  for (int y = 0; y < plovex::VIS_HEIGHT; ++y)
    for (int x = 0; x < plovex::VIS_WIDTH; ++x)
      g_screen[y * plovex::VIS_WIDTH + x] = colours[d.picture[y][x] % 23];
}

// The share of one core the process used over one round.
double Round(const char* file, int seconds, bool vis) {
  using namespace plovex;
  static struct : VisPictureSink {
    void Show(const VisDisplay& d, bool shade) override { ToScreen(d, shade); }
  } screen;
  SetVisPictureSink(vis ? &screen : nullptr);
  settings.visMode.Set(vis ? 1 : 0);
  PlaylistClear();
  PlaylistAppend(file, "bench", -1);
  PlaylistSetCurrent(0);
  Play();
  if (!PlaybackPlaying()) {
    std::fprintf(stderr, "could not play %s\n", file);
    std::exit(1);
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // past the first buffering
  const double cpu0 = ProcessCpu();
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = ProcessCpu() - cpu0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (HeadlessSnapshot().endOfTrackPosts > 0)
    std::fprintf(stderr, "the track ended early: use a longer file\n");
  Stop();
  return 100.0 * cpu / wall;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plovex;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [SECONDS] [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  WireHeadlessHost(true);
  HeadlessSetVisTimerHandler([](int mode) { SetVisTimer(mode); });
  UseSimAudio(false);
  std::vector<double> off, on;
  for (int r = 0; r < rounds; ++r) {
    off.push_back(Round(argv[1], seconds, false));
    on.push_back(Round(argv[1], seconds, true));
    std::printf("round %d: without %.3f%%, with the visualization %.3f%% of one core\n", r + 1,
                off.back(), on.back());
  }
  std::sort(off.begin(), off.end());
  std::sort(on.begin(), on.end());
  const double a = off[off.size() / 2], b = on[on.size() / 2];
  std::printf("median: without %.3f%%, with %.3f%%: the visualization costs %.3f%% of one core\n",
              a, b, b - a);
  return 0;
}
