// bench_stream_play FILE [SECONDS] [KBPS]: serves FILE on 127.0.0.1 at KBPS kbit/s (default 128,
// after a first burst of 64 KB as internet radio servers send), plays it as a location through the
// network source and the whole engine to the simulated device with a real-time clock, and prints
// the CPU time the reader, decode and writer threads used over SECONDS (default 30) of playback
// once the output runs, as a share of one core.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "engine/audio_output.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "engine/stream_reader.h"
#include "platform/audio_device_sim.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/engine/headless_wiring.h"

namespace {

// utime + stime in clock ticks of the engine's threads.
long EngineThreadTicks() {
  long ticks = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + e->d_name;
    std::string comm;
    std::ifstream(base + "/comm") >> comm;
    if (comm != "plovex-decode" && comm != "plovex-writer" && comm != "plovex-reader") continue;
    std::ifstream stat(base + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) continue;
    long utime = 0, stime = 0;
    std::sscanf(all.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
                &utime, &stime);
    ticks += utime + stime;
  }
  closedir(dir);
  return ticks;
}

// Sends the file over and over at the given rate to one client.
void Serve(int listenFd, const std::string& bytes, int kbps, std::atomic<bool>* stop) {
  const int fd = accept(listenFd, nullptr, nullptr);
  if (fd < 0) return;
  char request[4096];
  if (recv(fd, request, sizeof request, 0) <= 0) return;
  const std::string header = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
  send(fd, header.data(), header.size(), MSG_NOSIGNAL);
  const size_t perTick = static_cast<size_t>(kbps) * 1000 / 8 / 10;  // every 100 ms
  size_t at = 0;
  size_t burst = 65536;
  auto next = std::chrono::steady_clock::now();
  while (!stop->load()) {
    size_t n = burst ? burst : perTick;
    burst = 0;
    while (n > 0) {
      const size_t piece = std::min(n, bytes.size() - at);
      if (send(fd, bytes.data() + at, piece, MSG_NOSIGNAL) <= 0) {
        close(fd);
        return;
      }
      at = (at + piece) % bytes.size();
      n -= piece;
    }
    next += std::chrono::milliseconds(100);
    std::this_thread::sleep_until(next);
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plovex;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [SECONDS] [KBPS]\n", argv[0]);
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
  const int kbps = argc > 3 ? std::atoi(argv[3]) : 128;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listenFd, 1) != 0 ||
      getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::perror("listen");
    return 1;
  }
  std::atomic<bool> stop{false};
  std::thread server(Serve, listenFd, bytes, kbps, &stop);

  WireHeadlessHost(true);
  SetStreamSource(&TheNetworkSource());
  SetNetworkStreamHost(nullptr);
  UseSimAudio(false);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/bench";
  PlaylistAppend(url, "bench", -1);
  PlaylistSetCurrent(0);
  Play();
  if (!PlaybackPlaying()) {
    std::fprintf(stderr, "could not play %s\n", url.c_str());
    stop = true;
    shutdown(listenFd, SHUT_RDWR);
    server.join();
    return 1;
  }
  // The output starts once its buffers are prebuffered; the measurement begins when it runs.
  while (GetOutputTime() < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const long startTicks = EngineThreadTicks();
  const int startMs = GetOutputTime();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const long ticks = EngineThreadTicks() - startTicks;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = static_cast<double>(ticks) / sysconf(_SC_CLK_TCK);
  std::printf("played %.1f s of a %d kbit/s stream (output clock %.1f s)%s\n", wall, kbps,
              (GetOutputTime() - startMs) / 1000.0,
              HeadlessSnapshot().endOfTrackPosts > 0 ? ", stream ended early" : "");
  std::printf("reader + decode + writer threads: %.3f s CPU = %.2f%% of one core\n", cpu,
              100.0 * cpu / wall);
  Stop();
  stop = true;
  server.join();
  close(listenFd);
  return 0;
}
