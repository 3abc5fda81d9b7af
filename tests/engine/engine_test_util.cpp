/*
 * Puts the engine's shared state back to a known start for each test, and supplies the files,
 * waits and reference samples the tests compare against. A test usually resets, changes settings,
 * starts an entry and then polls with WaitFor until the headless shell has counted an end of
 * track. The reset for streams runs the plain reset first and then overrides parts of it, so that
 * order must stay.
 */
#include "tests/engine/engine_test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "engine/audio_output.h"
#include "engine/builtin_clip.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "engine/stream_reader.h"
#include "engine/stream_source.h"
#include "platform/audio_device_sim.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/engine/headless_wiring.h"

namespace plovex {

void ResetEngineForTest(bool manualClock) {
  // Playback ends first, so nothing is playing while the shell, the settings and the playlist are
  // replaced.
  Stop();
  WireHeadlessHost();
  settings = DefaultSettings();
  PlaylistClear();
  UseSimAudio(manualClock);
  Playback().startRetriesLeft = 10;
}

void ResetEngineForStreams() {
  ResetEngineForTest(false);
  SetStreamSource(&TheNetworkSource());
  SetNetworkStreamHost(nullptr);
  settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
  SetSettingsText(settings.wavOutputDir, TestTempDir() + "/");
}

std::string TestTempDir() {
  // Kept for the whole process (never destroyed), so the clean-up at exit can still read it.
  static const std::string* const dir = [] {
    char tmpl[] = "/tmp/plovex-engine-XXXXXX";
    const char* d = mkdtemp(tmpl);
    auto* s = new std::string(d ? d : "/tmp");
    // When mkdtemp fails the tests share /tmp itself, and no clean-up is registered, since that
    // would delete /tmp.
    if (d) {
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(TestTempDir(), ec);
      });
    }
    return s;
  }();
  return *dir;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ClipFrames(size_t bytes) {
  std::vector<uint8_t> clip;
  BuiltinClipBytes(clip);
  // The frames end where the zero padding before the tag begins.
  size_t end = clip.size() - 128;
  while (end > 0 && clip[end - 1] == 0) --end;
  std::vector<uint8_t> out;
  // Whole copies are appended until there is enough, so the final cut may fall in the middle of a
  // frame.
  while (out.size() < bytes)
    out.insert(out.end(), clip.begin(), clip.begin() + static_cast<long>(end));
  out.resize(bytes);
  return out;
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs, int advanceMsPerMs) {
  // The limit counts rounds of at least 1 ms, not measured time: 30000 rounds at 5 ms each can
  // move the simulated clock by 150 s.
  for (int i = 0; i < timeoutMs; ++i) {
    if (pred()) return true;
    if (advanceMsPerMs > 0) SimAudioAdvance(advanceMsPerMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return pred();
}

void PlayEntry(const std::string& file) {
  PlaylistClear();
  PlaylistAppend(file, "entry", -1);
  PlaylistSetCurrent(0);
  Play();
}

int EndOfTrackPosts() {
  return HeadlessSnapshot().endOfTrackPosts;
}

std::vector<uint8_t> DecodeWithTool(const std::string& input, const char* options) {
  // The options stay unquoted so that the shell splits "--replaygain track" into two arguments;
  // the input is quoted and so must hold no single quote.
  const std::string cmd = std::string(PLOVEX_BINARY_DIR) + "/tools/plovex-decode --raw " + options +
                          " '" + input + "' - 2>/dev/null";
  std::vector<uint8_t> out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.insert(out.end(), buf, buf + n);
  return out;
}

}  // namespace plovex
