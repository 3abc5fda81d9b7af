// A fake ALSA configuration for tests: ALSA_CONFIG_PATH points at a file of our own whose PCMs carry
// the name hints a desktop machine shows (the sound server, internal plug-ins), so the real
// snd_device_name_hint path lists them. The old configuration is back when it goes.
#pragma once

#include <alsa/asoundlib.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace plovex {

// The PCMs in their order: a null plug-in, the sound server, a rate converter, a capture-only
// one (ALSA's hint text carries the direction after "|IOID"), and "default".
inline constexpr const char FAKE_ALSA_CONFIG[] = R"cfg(
pcm.null { type null hint { show on description "Discard all samples (playback) or generate zero samples (capture)" } }
pcm.pulse { type null hint { show on description "PulseAudio Sound Server" } }
pcm.lavrate { type null hint { show on description "Rate Converter Plugin Using Libav/FFmpeg Library" } }
pcm.mic { type null hint { show on description "A capture device|IOIDInput" } }
pcm.default { type null hint { show on description "Default ALSA Output" } }
)cfg";

struct FakeAlsaHints {
  std::string path;
  FakeAlsaHints() {
    char pattern[] = "/tmp/plovex-alsa-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    path = pattern;
    std::ofstream(path) << FAKE_ALSA_CONFIG;
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    snd_config_update_free_global();
  }
  ~FakeAlsaHints() {
    unsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
    unlink(path.c_str());
  }
};

}  // namespace plovex
