// A scratch directory per fuzzing process, for readers that take a file name. It sits in memory
// (/dev/shm) where the system has it, so the savers' flushes to disk cost nothing and a run makes
// thousands of executions a second instead of dozens.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace plovex {

inline const std::string& ScratchDir() {
  // The name outlives the string below: the removal at exit runs after the string is gone.
  static char made[32] = "/dev/shm/plovex-fuzz-XXXXXX";
  static const std::string dir = [] {
    if (!mkdtemp(made)) {
      std::snprintf(made, sizeof made, "/tmp/plovex-fuzz-XXXXXX");
      if (!mkdtemp(made)) std::abort();
    }
    // Gone when the process ends normally (libFuzzer's time limit, a replay, a test), so that
    // the many processes of a -fork run leave no folders in memory behind.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return std::string(made);
  }();
  return dir;
}

inline std::string WriteScratch(const char* name, const uint8_t* data, size_t size) {
  const std::string path = ScratchDir() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace plovex
