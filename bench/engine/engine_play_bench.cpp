// bench_engine_play FILE [SECONDS]: plays FILE through the whole engine (the file decode thread,
// the output stage, the buffered output with its writer thread) to the simulated device with a
// real-time clock, and prints the CPU time the decode and writer threads used over SECONDS
// (default 30) of playback, as a share of one core.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "engine/audio_output.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "platform/audio_device_sim.h"
#include "playlist/playlist.h"
#include "settings/settings.h"

namespace {

// utime + stime in clock ticks of every thread of this process whose name starts with "plovex-".
long EngineThreadTicks() {
  long ticks = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + e->d_name;
    std::string comm;
    std::ifstream(base + "/comm") >> comm;
    if (comm != "plovex-decode" && comm != "plovex-writer") continue;
    std::ifstream stat(base + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) continue;
    // Fields after the name: state is field 3, utime 14, stime 15.
    long fields[16] = {};
    std::sscanf(all.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
                &fields[14], &fields[15]);
    ticks += fields[14] + fields[15];
  }
  closedir(dir);
  return ticks;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plovex;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [SECONDS]\n", argv[0]);
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
  InstallHeadlessHost(true);
  UseSimAudio(false);
  PlaylistAppend(argv[1], "bench", -1);
  PlaylistSetCurrent(0);
  Play();
  if (!PlaybackPlaying()) {
    std::fprintf(stderr, "could not play %s\n", argv[1]);
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const long ticks = EngineThreadTicks();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = static_cast<double>(ticks) / sysconf(_SC_CLK_TCK);
  const bool ended = HeadlessSnapshot().endOfTrackPosts > 0;
  std::printf("played %.1f s (output clock %.1f s)%s\n", wall, GetOutputTime() / 1000.0,
              ended ? ", track ended early" : "");
  std::printf("decode + writer threads: %.3f s CPU = %.2f%% of one core\n", cpu,
              100.0 * cpu / wall);
  Stop();
  return 0;
}
