// MP3 files made for a test with sox and lame (both in scripts/install-deps.sh): a signal of
// silence followed by white noise, so a file's bitrate changes hard half-way through.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plovex::testing {

inline bool HaveEncoders() {
  return std::system("command -v sox >/dev/null 2>&1 && command -v lame >/dev/null 2>&1") == 0;
}

// What a shell command prints on its standard output.
inline std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A fresh directory under the system's temporary directory, removed when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plovex-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes dir/signal.wav once: `silent` seconds of silence, then `noisy` seconds of white noise,
// 44.1 kHz stereo. Returns its path, "" when sox fails.
inline std::string SilenceThenNoise(const std::string& dir, int silent, int noisy) {
  const std::string wav = dir + "/signal.wav";
  if (std::filesystem::exists(wav)) return wav;
  const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth " +
                              std::to_string(noisy) + " whitenoise vol 0.5 pad " +
                              std::to_string(silent) + " 0";
  return std::system(command.c_str()) == 0 ? wav : "";
}

// Encodes wav with lame and its options into dir/name.mp3; the path, "" when lame fails.
inline std::string EncodeWithLame(const std::string& dir, const std::string& name,
                                  const std::string& wav, const std::string& options) {
  const std::string mp3 = dir + "/" + name + ".mp3";
  const std::string command = "lame --quiet " + options + " '" + wav + "' '" + mp3 + "'";
  return std::system(command.c_str()) == 0 ? mp3 : "";
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace plovex::testing
