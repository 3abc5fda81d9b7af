#include "plugins/plugin_files.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/directory.h"
#include "platform/fault_guard.h"
#include "platform/paths.h"
#include "plugins/plovex_plugin.h"
#include "plugins/plugin_front_end.h"
#include "settings/settings.h"

namespace plovex {

namespace {

std::mutex g_directoryLock;
std::vector<std::string> g_directories;
bool g_directorySet = false;

std::vector<std::string> SearchedDirectories() {
  const std::string program = ProgramFile();
  if (program.empty()) return {};
  const std::string programDir(DirectoryPart(program));
  if (ProgramIsPortable(program)) return {programDir};
  std::vector<std::string> dirs;
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data && data[0] == '/')
    dirs.push_back(JoinPath(data, "plovex/plugins"));
  else if (home && home[0] == '/')
    dirs.push_back(JoinPath(home, ".local/share/plovex/plugins"));
  dirs.push_back(AbsolutePath(PLOVEX_BUNDLED_PLUGIN_DIR, programDir));
  return dirs;
}

// The header of a loaded library of that kind, or null.
const void* FindHeader(const SharedLibrary& lib, PluginKind kind, const char** title,
                       void* (**getModule)(int)) {
  if (kind == PLUGIN_VIS) {
    auto entry = reinterpret_cast<VisGetHeaderFunction>(FindSharedSymbol(lib, VIS_ENTRY_NAME));
    const VisHeader* h = entry ? entry() : nullptr;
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
  return g_directories;
}

void SetPluginDirectory(const std::string& directory) {
  std::lock_guard<std::mutex> hold(g_directoryLock);
  g_directories.clear();
  if (!directory.empty()) g_directories.push_back(directory);
  g_directorySet = true;
}

std::string PluginLibraryPath(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return name;
  const std::vector<std::string> dirs = PluginDirectories();
  if (dirs.empty()) return {};
  for (const std::string& dir : dirs) {
    const std::string path = JoinPath(dir, name);
    if (GetPathKind(path) != PATH_MISSING) return path;
  }
  return JoinPath(dirs.front(), name);
}

std::vector<PluginFile> ListPluginFiles(bool (*wanted)(const std::string& name)) {
  std::vector<PluginFile> files;
  for (const std::string& dir : PluginDirectories()) {
    std::vector<DirectoryItem> items;
    if (ListDirectory(dir, &items) != 0) continue;
    for (const DirectoryItem& item : items) {
      if (!item.isFile || !EndsWithNoCase(item.name, ".so") || !wanted(item.name)) continue;
      bool hidden = false;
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
    if (kind == PLUGIN_VIS && StartsWithNoCase(item.name, "dsp_")) continue;
    if (kind == PLUGIN_DSP && StartsWithNoCase(item.name, "vis_")) continue;
    SharedLibrary lib;
    if (LoadSharedLibrary(item.path, &lib) != 0) continue;
    const char* title = nullptr;
    void* (*getModule)(int) = nullptr;
    if (FindHeader(lib, kind, &title, &getModule)) {
      PluginLibraryInfo info;
      info.file = item.name;
      info.title = title ? title : "";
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
  if (LoadSharedLibrary(PluginLibraryPath(file), &lib) != 0) return -1;
  const char* title = nullptr;
  void* (*getModule)(int) = nullptr;
  if (!FindHeader(lib, kind, &title, &getModule) || !getModule) {
    UnloadSharedLibrary(&lib);
    return -1;
  }
  // Both module records begin with their title; a library lists at most 256 modules.
  for (int i = 0; i < 256; ++i) {
    void* m = getModule(i);
    if (!m) break;
    const char* t = *static_cast<const char* const*>(m);
    titles->push_back(t ? t : "");
  }
  UnloadSharedLibrary(&lib);
  return 0;
}

namespace {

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
    if (m->configure) m->configure(m);
  }
}

}  // namespace

int ConfigurePluginModule(const std::string& file, PluginKind kind, int index) {
  SharedLibrary lib;
  if (LoadSharedLibrary(PluginLibraryPath(file), &lib) != 0) return -1;
  void* module = nullptr;
  if (kind == PLUGIN_VIS) {
    auto entry = reinterpret_cast<VisGetHeaderFunction>(FindSharedSymbol(lib, VIS_ENTRY_NAME));
    VisHeader* h = entry ? entry() : nullptr;
    VisModule* m = h && h->getModule ? h->getModule(index) : nullptr;
    if (m) {
      m->libraryInstance = lib.handle;
      m->parentWindow = CurrentPluginFrontEnd().ParentWindow();
    }
    module = m;
  } else {
    auto entry = reinterpret_cast<DspGetHeaderFunction>(FindSharedSymbol(lib, DSP_ENTRY_NAME));
    DspHeader* h = entry ? entry() : nullptr;
    DspModule* m = h && h->getModule ? h->getModule(index) : nullptr;
    if (m) {
      m->libraryInstance = lib.handle;
      m->parentWindow = CurrentPluginFrontEnd().ParentWindow();
    }
    module = m;
  }
  if (!module) {
    UnloadSharedLibrary(&lib);
    return -1;
  }
  ConfigureCall call{kind, module};
  const int fault = CallGuarded(RunConfigure, &call, FAULT_SEGV | FAULT_BUS | FAULT_ILL_FPE);
  UnloadSharedLibrary(&lib);
  return fault ? 1 : 0;
}

}  // namespace plovex
