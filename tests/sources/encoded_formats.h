// Files made for a test with sox, flac, oggenc and opusenc (all in scripts/install-deps.sh), and
// the WAV reading the comparisons need.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/decoder/encoded_files.h"

namespace plovex::testing {

inline bool HaveFormatTools() {
  return std::system(
             "command -v sox >/dev/null && command -v flac >/dev/null && "
             "command -v oggenc >/dev/null && command -v oggdec >/dev/null && "
             "command -v opusenc >/dev/null && command -v opusdec >/dev/null") == 0;
}

// A word for the shell, in single quotes (the tests' paths hold none).
inline std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

inline bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A WAV file's samples as ints (16 or 24 bits), with its layout.
struct WavSamples {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int32_t> samples;
  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

inline uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

inline WavSamples ReadWav(const std::string& path) {
  WavSamples w;
  const std::vector<uint8_t> b = FileBytes(path);
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return w;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint32_t size = Le(&b[at + 4], 4);
    const uint8_t* body = &b[at + 8];
    if (std::memcmp(&b[at], "fmt ", 4) == 0) {
      w.channels = static_cast<int>(Le(body + 2, 2));
      w.rate = static_cast<int>(Le(body + 4, 4));
      w.bits = static_cast<int>(Le(body + 14, 2));
    } else if (std::memcmp(&b[at], "data", 4) == 0) {
      const int bytes = w.bits / 8;
      const size_t n = std::min<size_t>(size, b.size() - at - 8) / bytes;
      w.samples.resize(n);
      for (size_t i = 0; i < n; ++i) {
        uint32_t u = Le(body + i * bytes, bytes);
        const int shift = 32 - w.bits;
        w.samples[i] = static_cast<int32_t>(u << shift) >> shift;
      }
      return w;
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

// dir/name.wav: two seconds of a 440 Hz tone on the left and noise on the right (or the tone alone
// for one channel), at `rate`, `bits` and `channels`.
inline std::string MakeSignal(const std::string& dir, const std::string& name, int rate, int bits,
                              int channels, double seconds = 2.0, const char* volume = "0.4") {
  const std::string wav = dir + "/" + name + ".wav";
  std::string synth = " synth " + std::to_string(seconds) + " sine 440";
  if (channels >= 2) synth += " whitenoise";
  for (int c = 2; c < channels; ++c) synth += " sine " + std::to_string(200 * c);
  // -R: the same noise on every run.
  const std::string command = "sox -q -R -n -r " + std::to_string(rate) + " -c " +
                              std::to_string(channels) + " -b " + std::to_string(bits) + " '" +
                              wav + "'" + synth + " vol " + volume;
  return Shell(command) ? wav : "";
}

}  // namespace plovex::testing
