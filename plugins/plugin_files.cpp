/*
 * Finds plug-in libraries in an ordered list of folders, checks each file before loading it and
 * asks the library for its header and modules. Names become paths through PluginLibraryPath or
 * ListPluginFiles, and LoadPluginLibrary applies the file checks before the system loader sees the
 * file. The listing and configuring functions hold a library only for the length of the call, so
 * the texts they return are copies. The folder list is shared state, worked out on first use and
 * kept under a lock.
 */
#include "plugins/plugin_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/directory.h"
#include "platform/fault_guard.h"
#include "platform/paths.h"
#include "plugins/dsp_plugin_host.h"
#include "plugins/plovex_plugin.h"
#include "plugins/plugin_front_end.h"
#include "settings/settings.h"

namespace plovex {

namespace {

// Guards the two variables below, which must change together.
std::mutex g_directoryLock;
std::vector<std::string> g_directories;
// A flag of its own, because an empty list is a valid result and must not start the search again.
bool g_directorySet = false;

std::vector<std::string> SearchedDirectories() {
  const std::string program = ProgramFile();
  if (program.empty()) return {};
  const std::string programDir(DirectoryPart(program));
  if (ProgramIsPortable(program)) return {programDir};
  std::vector<std::string> dirs;
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Only an absolute value counts: a relative XDG_DATA_HOME falls through to HOME, and with
  // neither usable the bundled folder stands alone.
  if (data && data[0] == '/')
    dirs.push_back(JoinPath(data, "plovex/plugins"));
  else if (home && home[0] == '/')
    dirs.push_back(JoinPath(home, ".local/share/plovex/plugins"));
  // Comes last, so a file in the user's own folder wins over a bundled one of the same name.
  dirs.push_back(AbsolutePath(PLOVEX_BUNDLED_PLUGIN_DIR, programDir));
  return dirs;
}

// The header of a loaded library of that kind, or null.
const void* FindHeader(const SharedLibrary& lib, PluginKind kind, const char** title,
                       void* (**getModule)(int)) {
  if (kind == PLUGIN_VIS) {
    auto entry = reinterpret_cast<VisGetHeaderFunction>(FindSharedSymbol(lib, VIS_ENTRY_NAME));
    const VisHeader* h = entry ? entry() : nullptr;
    // The version is compared before title and getModule are read. The caller's outputs stay
    // untouched when null is returned.
    if (!h || h->abiVersion != VIS_ABI_VERSION) return nullptr;
    *title = h->title;
    *getModule = reinterpret_cast<void* (*)(int)>(h->getModule);
    return h;
  }
  auto entry = reinterpret_cast<DspGetHeaderFunction>(FindSharedSymbol(lib, DSP_ENTRY_NAME));
  const DspHeader* h = entry ? entry() : nullptr;
  if (!h || h->abiVersion != DSP_ABI_VERSION) return nullptr;
  *title = h->title;
  *getModule = reinterpret_cast<void* (*)(int)>(h->getModule);
  return h;
}

}  // namespace

std::vector<std::string> PluginDirectories() {
  std::lock_guard<std::mutex> hold(g_directoryLock);
  if (!g_directorySet) {
    g_directories = SearchedDirectories();
    g_directorySet = true;
  }
  // Returns a copy, so callers can walk the folders without holding the lock.
  return g_directories;
}

void SetPluginDirectory(const std::string& directory) {
  // Marks the list as set even for an empty name, so SetPluginDirectory("") means no folders at
  // all, not a return to the usual ones.
  std::lock_guard<std::mutex> hold(g_directoryLock);
  g_directories.clear();
  if (!directory.empty()) g_directories.push_back(directory);
  g_directorySet = true;
}

std::string PluginLibraryPath(const std::string& name) {
  if (name.empty()) return {};
  // Any slash makes the name a path: "/opt/vis_a.so" is kept as it is, while "sub/vis_a.so" gives
  // "".
  if (name.find('/') != std::string::npos) return name[0] == '/' ? name : std::string();
  const std::vector<std::string> dirs = PluginDirectories();
  if (dirs.empty()) return {};
  for (const std::string& dir : dirs) {
    const std::string path = JoinPath(dir, name);
    // An entry of any kind ends the search, even one that the loading checks will then refuse;
    // later folders are not tried.
    if (GetPathKind(path) != PATH_MISSING) return path;
  }
  // Found nowhere: the caller still gets a full path to name, and loading it fails as missing.
  return JoinPath(dirs.front(), name);
}

namespace {

// Why a file or folder of a plug-in's path is not safe to load from, or "".
std::string UnsafeEntry(const std::string& path, const struct stat& st, bool folder) {
  const uid_t me = geteuid();
  if (st.st_uid != me && st.st_uid != 0)
    return (folder ? "the folder " : "the file ") + path + " belongs to another user";
  // Mode 0755 passes here, as neither write bit is set. 0775 goes on and is refused, while a
  // folder with 1777 is accepted by the sticky test below.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return "";
  if (folder && (st.st_mode & S_ISVTX)) return "";  // others may not replace what is ours in it
  return (folder ? "the folder " : "the file ") + path + " may be changed by other users";
}

// Reads errno, so it must be called straight after the failed stat, before another call can change
// it.
std::string ReadFailure() {
  return std::string("it cannot be read: ") + std::strerror(errno);
}

}  // namespace

std::string PluginFileRefusal(const std::string& path) {
  if (path.empty() || path[0] != '/') return "it is not named by a full path";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ReadFailure();
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";  // the loader would wait on a FIFO
  // The folders as named and as they really are (a link may lead elsewhere): every one of them.
  std::vector<std::string> chains{path};
  // realpath allocates its result, which is freed here after being copied. The second chain is
  // added only when a link makes it differ from the first.
  if (char* real = realpath(path.c_str(), nullptr)) {
    if (path != real) chains.emplace_back(real);
    std::free(real);
  }
  for (const std::string& chain : chains) {
    struct stat entry {};
    if (stat(chain.c_str(), &entry) != 0) return ReadFailure();
    std::string why = UnsafeEntry(chain, entry, false);
    if (!why.empty()) return why;
    std::string dir = chain;
    // Climbs to the root: for "/opt/p/vis_a.so" it checks "/opt/p", "/opt" and "/", whose length
    // of 1 ends the loop. A slash at position 0 must give "/", since an empty name would never
    // reach the root check.
    while (dir.size() > 1) {
      const size_t slash = dir.rfind('/');
      dir = slash == 0 ? "/" : dir.substr(0, slash);
      // stat follows links, so a linked folder is judged by the owner and mode of its target.
      if (stat(dir.c_str(), &entry) != 0) return ReadFailure();
      why = UnsafeEntry(dir, entry, true);
      if (!why.empty()) return why;
    }
  }
  return "";
}

int LoadPluginLibrary(const std::string& path, SharedLibrary* library, std::string* why) {
  // Cleared first, so the handle is null on the paths that return before the loader is called.
  library->handle = nullptr;
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return -1;  // not there: nothing to refuse
  std::string refusal = PluginFileRefusal(path);
  if (refusal.empty()) {
    // Runs only when ownership and modes passed. 0 goes on to the loader, 1 is a quiet -1, and
    // anything else falls through to -2 with the reason in refusal.
    const int image = SharedLibraryFileCheck(path, &refusal);
    if (image == 1) return -1;  // no shared object at all: the loader refuses it cleanly
    if (image == 0) return LoadSharedLibrary(path, library) == 0 ? 0 : -1;
  }
  if (why) *why = refusal;
  return -2;
}

std::string PluginTroubleText(const std::string& path, int signal, const char* where,
                              const std::string& why) {
  // With signal 0 no plug-in code ran, so `where` is left out and `why` gives the reason.
  if (signal == 0) return "The plug-in " + path + " was not loaded: " + why + ". It is turned off.";
  // PLUGIN_HUNG is -1, which no real signal number can be. The limit of 1000 ms is shown as "1 s"
  // by whole-number division.
  if (signal == PLUGIN_HUNG) {
    return "The plug-in " + path + " did not return " + where + " within " +
           std::to_string(DSP_CALL_LIMIT_MS / 1000) + " s. It is turned off.";
  }
  const char* what = signal == SIGSEGV  ? "a bad memory access (SIGSEGV)"
                     : signal == SIGBUS ? "a bus error (SIGBUS)"
                     : signal == SIGILL ? "an illegal instruction (SIGILL)"
                     : signal == SIGFPE ? "an arithmetic fault (SIGFPE)"
                                        : "a fault";
  return std::string("Plug-in executed illegal operation.\nThe plug-in ") + path + " made " + what +
         " " + where + ". It is turned off.";
}

std::vector<PluginFile> ListPluginFiles(bool (*wanted)(const std::string& name)) {
  std::vector<PluginFile> files;
  for (const std::string& dir : PluginDirectories()) {
    std::vector<DirectoryItem> items;
    // A folder that cannot be listed is skipped, for instance when the user never made one.
    if (ListDirectory(dir, &items) != 0) continue;
    for (const DirectoryItem& item : items) {
      if (!item.isFile || !EndsWithNoCase(item.name, ".so") || !wanted(item.name)) continue;
      bool hidden = false;
      // The comparison respects case, so "vis_a.so" hides a later "vis_a.so" but not "VIS_A.so".
      for (const PluginFile& f : files) hidden = hidden || f.name == item.name;
      if (!hidden) files.push_back({item.name, JoinPath(dir, item.name)});
    }
  }
  return files;
}

std::vector<PluginLibraryInfo> ListPluginLibraries(PluginKind kind) {
  std::vector<PluginLibraryInfo> found;
  auto notGeneral = [](const std::string& name) { return !StartsWithNoCase(name, "gen_"); };
  for (const PluginFile& item : ListPluginFiles(notGeneral)) {
    // The prefix decides before anything is loaded, so code of the other kind never runs; a name
    // with neither prefix is tried for both kinds.
    if (kind == PLUGIN_VIS && StartsWithNoCase(item.name, "dsp_")) continue;
    if (kind == PLUGIN_DSP && StartsWithNoCase(item.name, "vis_")) continue;
    SharedLibrary lib;
    // No reason is asked for: a refused file is just absent from the list, without a message.
    if (LoadPluginLibrary(item.path, &lib, nullptr) != 0) continue;
    const char* title = nullptr;
    void* (*getModule)(int) = nullptr;
    bool valid = false;
    std::string titleText;
    // A library that faults while it is asked for its header is left out of the list.
    const int fault = CallPluginGuarded([&] {
      valid = FindHeader(lib, kind, &title, &getModule) != nullptr;
      // Copied under the guard, because the pointer is the plug-in's and its text may vanish when
      // the library is unloaded below.
      if (valid && title) titleText = title;
    });
    if (fault == 0 && valid) {
      PluginLibraryInfo info;
      info.file = item.name;
      info.title = titleText;
      info.label = info.title + " (" + info.file + ")";
      found.push_back(std::move(info));
    }
    UnloadSharedLibrary(&lib);
  }
  return found;
}

int ListPluginModules(const std::string& file, PluginKind kind, std::vector<std::string>* titles) {
  titles->clear();
  SharedLibrary lib;
  if (LoadPluginLibrary(PluginLibraryPath(file), &lib, nullptr) != 0) return -1;
  const char* title = nullptr;
  void* (*getModule)(int) = nullptr;
  bool valid = false;
  const int fault = CallPluginGuarded([&] {
    valid = FindHeader(lib, kind, &title, &getModule) != nullptr && getModule;
    // Both module records begin with their title; a library lists at most 256 modules.
    for (int i = 0; valid && i < 256; ++i) {
      void* m = getModule(i);
      if (!m) break;
      const char* t = *static_cast<const char* const*>(m);
      // A null title becomes "", so that a position in the list stays equal to the module's index.
      titles->push_back(t ? t : "");
    }
  });
  UnloadSharedLibrary(&lib);
  // Titles gathered before a fault are dropped, so the caller never sees part of a list.
  if (fault != 0) titles->clear();
  // A valid library without modules gives 0 and an empty list; -1 is kept for failures.
  return fault == 0 && valid ? 0 : -1;
}

namespace {

// The guard hands over a single untyped pointer, so the kind travels with the module to tell
// RunConfigure which record type to cast to.
struct ConfigureCall {
  PluginKind kind;
  void* module;
};

void RunConfigure(void* context) {
  ConfigureCall& c = *static_cast<ConfigureCall*>(context);
  if (c.kind == PLUGIN_VIS) {
    auto* m = static_cast<VisModule*>(c.module);
    if (m->configure) m->configure(m);
  } else {
    auto* m = static_cast<DspModule*>(c.module);
    // A module without configure does nothing here, and the request still counts as done.
    if (m->configure) m->configure(m);
  }
}

}  // namespace

int ConfigurePluginModule(const std::string& file, PluginKind kind, int index) {
  SharedLibrary lib;
  if (LoadPluginLibrary(PluginLibraryPath(file), &lib, nullptr) != 0) return -1;
  void* module = nullptr;
  const uintptr_t parent = CurrentPluginFrontEnd().ParentWindow();
  // The lookup has a guard of its own, since the entry point, getModule and the writes into the
  // record all touch plug-in code or memory. An index past the last module leaves `module` null,
  // which gives -1 below.
  const int lookupFault = CallPluginGuarded([&] {
    if (kind == PLUGIN_VIS) {
      auto entry = reinterpret_cast<VisGetHeaderFunction>(FindSharedSymbol(lib, VIS_ENTRY_NAME));
      VisHeader* h = entry ? entry() : nullptr;
      VisModule* m = h && h->getModule ? h->getModule(index) : nullptr;
      if (m) {
        m->libraryInstance = lib.handle;
        m->parentWindow = parent;
      }
      module = m;
    } else {
      auto entry = reinterpret_cast<DspGetHeaderFunction>(FindSharedSymbol(lib, DSP_ENTRY_NAME));
      DspHeader* h = entry ? entry() : nullptr;
      DspModule* m = h && h->getModule ? h->getModule(index) : nullptr;
      if (m) {
        m->libraryInstance = lib.handle;
        m->parentWindow = parent;
      }
      module = m;
    }
  });
  if (lookupFault != 0) {
    UnloadSharedLibrary(&lib);
    return 1;
  }
  if (!module) {
    UnloadSharedLibrary(&lib);
    return -1;
  }
  ConfigureCall call{kind, module};
  const int fault = CallGuarded(RunConfigure, &call, FAULT_SEGV | FAULT_BUS | FAULT_ILL_FPE);
  // The module's code goes away here, after a fault too, so configure must have closed its dialogs
  // before returning.
  UnloadSharedLibrary(&lib);
  return fault ? 1 : 0;
}

}  // namespace plovex
