// Helpers for tests that run the real programs: silent MPEG files made on the spot, running a
// command and reading its output, waiting for conditions.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace plovex {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono, no padding: 417 bytes a frame, 26.12 ms each.
// Zero side information and main data decode to silence.
inline void WriteSilentMp3(const std::string& path, int frames) {
  std::string frame(417, '\0');
  frame[0] = '\xff';
  frame[1] = '\xfb';
  frame[2] = '\x90';
  frame[3] = '\xc0';
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < frames; ++i) out << frame;
}

// Runs a shell command line; returns its exit code and standard output.
inline int RunCommand(const std::string& command, std::string* output = nullptr) {
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = pclose(p);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls until the condition holds or the time runs out.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace plovex
