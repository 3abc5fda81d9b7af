// bench_engine_play [--alsa] FILE [SECONDS]: plays FILE through the whole engine (the file decode
// thread, the output stage, the buffered output with its writer thread) to the simulated device
// with a real-time clock, or with --alsa to ALSA's default device, and prints the CPU time and
// context switches of every thread but the main one over SECONDS (default 30) of playback.
//
// bench_engine_play --wav DIR FILE: writes FILE through the engine's WAV output into DIR as the
// player's silent output does, and prints the wall and CPU time of the whole run.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "engine/audio_output.h"
#include "engine/engine_settings.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "platform/audio_device_sim.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/engine/headless_wiring.h"

namespace {

struct ThreadUse {
  long ticks = 0;     // utime + stime in clock ticks
  long switches = 0;  // voluntary and involuntary context switches
};

// The CPU use of every thread of this process but the main one (which only waits here): the
// decode and writer threads, and with ALSA the device's thread and the sound library's.
ThreadUse EngineThreadUse() {
  ThreadUse use;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return use;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == getpid()) continue;
    const std::string base = std::string("/proc/self/task/") + e->d_name;
    std::ifstream stat(base + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) continue;
    // Fields after the name: state is field 3, utime 14, stime 15.
    long fields[16] = {};
    std::sscanf(all.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
                &fields[14], &fields[15]);
    use.ticks += fields[14] + fields[15];
    std::ifstream status(base + "/status");
    std::string line;
    while (std::getline(status, line)) {
      long n = 0;
      if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %ld", &n) == 1 ||
          std::sscanf(line.c_str(), "nonvoluntary_ctxt_switches: %ld", &n) == 1) {
        use.switches += n;
      }
    }
  }
  closedir(dir);
  return use;
}

int WriteWav(const char* dir, const char* file) {
  using namespace plovex;
  const auto start = std::chrono::steady_clock::now();
  StoreSetting(settings.outputDevice, OUTPUT_DEVICE_WAV);
  std::snprintf(settings.wavOutputDir, sizeof settings.wavOutputDir, "%s", dir);
  PlaylistAppend(file, "bench", -1);
  PlaylistSetCurrent(0);
  Play();
  if (!PlaybackPlaying()) {
    std::fprintf(stderr, "could not play %s\n", file);
    return 1;
  }
  while (HeadlessSnapshot().endOfTrackPosts == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const double audio = GetWrittenTime() / 1000.0;
  Stop();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  std::printf("wrote %.1f s of audio in %.3f s, %.3f s CPU\n", audio, wall, cpu);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plovex;
  WireHeadlessHost(true);
  if (argc == 4 && std::strcmp(argv[1], "--wav") == 0) return WriteWav(argv[2], argv[3]);
  const bool alsa = argc > 1 && std::strcmp(argv[1], "--alsa") == 0;
  if (alsa) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--alsa] FILE [SECONDS] | --wav DIR FILE\n", argv[0]);
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
  if (!alsa) UseSimAudio(false);
  PlaylistAppend(argv[1], "bench", -1);
  PlaylistSetCurrent(0);
  Play();
  if (!PlaybackPlaying()) {
    std::fprintf(stderr, "could not play %s\n", argv[1]);
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const ThreadUse use = EngineThreadUse();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = static_cast<double>(use.ticks) / sysconf(_SC_CLK_TCK);
  const bool ended = HeadlessSnapshot().endOfTrackPosts > 0;
  std::printf("played %.1f s (output clock %.1f s)%s\n", wall, GetOutputTime() / 1000.0,
              ended ? ", track ended early" : "");
  std::printf("engine threads: %.3f s CPU = %.2f%% of one core, %ld context switches\n", cpu,
              100.0 * cpu / wall, use.switches);
  Stop();
  return 0;
}
