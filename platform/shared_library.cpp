#include "platform/shared_library.h"

#include <dlfcn.h>

namespace plovex {

namespace {
thread_local std::string t_error;
}  // namespace

int LoadSharedLibrary(const std::string& path, SharedLibrary* library) {
  library->handle = nullptr;
  t_error.clear();
  if (path.empty()) {
    t_error = "no library name";
    return -1;
  }
  dlerror();
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    t_error = e ? e : "cannot load " + path;
    return -1;
  }
  library->handle = h;
  return 0;
}

void* FindSharedSymbol(const SharedLibrary& library, const char* name) {
  if (!library.handle || !name) return nullptr;
  dlerror();
  void* p = dlsym(library.handle, name);
  if (!p) {
    const char* e = dlerror();
    t_error = e ? e : std::string(name) + ": not found";
  }
  return p;
}

void UnloadSharedLibrary(SharedLibrary* library) {
  if (!library->handle) return;
  dlclose(library->handle);
  library->handle = nullptr;
}

std::string SharedLibraryError() {
  return t_error;
}

}  // namespace plovex
