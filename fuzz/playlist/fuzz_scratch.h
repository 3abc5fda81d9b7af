// A scratch directory per fuzzing process, for readers that take a file name. It sits in memory
// (/dev/shm) where the system has it, so the savers' flushes to disk cost nothing and a run makes
// thousands of executions a second instead of dozens.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace plovex {

inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    char shm[] = "/dev/shm/plovex-fuzz-XXXXXX";
    char tmp[] = "/tmp/plovex-fuzz-XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) std::abort();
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
