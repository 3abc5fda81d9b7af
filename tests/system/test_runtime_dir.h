// A private runtime directory for one test: XDG_RUNTIME_DIR points into a fresh temporary
// folder, so players, locks and semaphores of a test never meet those of another.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace plovex {

struct TestRuntimeDir {
  std::string path;
  std::string saved;
  bool hadSaved = false;
  TestRuntimeDir() {
    char pattern[] = "/tmp/plovex-test-XXXXXX";
    path = mkdtemp(pattern);
    if (const char* old = getenv("XDG_RUNTIME_DIR")) {
      saved = old;
      hadSaved = true;
    }
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~TestRuntimeDir() {
    if (hadSaved)
      setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace plovex
