/*
 * Keeps one process-wide list of loaded general-purpose plug-ins and calls into them under the
 * fault guard. Loading asks each library for its record, fills in the host's fields and calls
 * start(); a plug-in joins the list only when that returns 0. Titles and configuration work from
 * the same list in load order, so a position in the titles is the index to configure. Unloading
 * empties the list, which lets a later load run again.
 */
#include "plugins/general_plugins.h"

#include "platform/directory.h"
#include "platform/fault_guard.h"
#include "platform/paths.h"
#include "platform/shared_library.h"
#include "plugins/plovex_plugin.h"
#include "plugins/plugin_files.h"
#include "plugins/plugin_front_end.h"

namespace plovex {

namespace {

struct Loaded {
  SharedLibrary library;
  // Owned by the plug-in and valid only while the library stays loaded.
  GeneralPlugin* record = nullptr;
  std::string path;
};

// Nothing here locks the list, so its users rely on being called from one thread.
std::vector<Loaded>& Plugins() {
  static std::vector<Loaded> list;
  return list;
}

void RunConfigure(void* context) {
  static_cast<GeneralPlugin*>(context)->configure();
}

}  // namespace

void LoadGeneralPlugins() {
  std::vector<Loaded>& list = Plugins();
  if (!list.empty()) return;
  const uintptr_t parent = CurrentPluginFrontEnd().ParentWindow();
  auto general = [](const std::string& name) { return StartsWithNoCase(name, "gen_"); };
  for (const PluginFile& item : ListPluginFiles(general)) {
    // Counts plug-ins kept, so files that were refused or failed to start do not use up the limit.
    if (static_cast<int>(list.size()) >= GENERAL_PLUGINS_MAX) break;
    Loaded p;
    const std::string& path = item.path;
    std::string why;
    const int loaded = LoadPluginLibrary(path, &p.library, &why);
    // Only a refusal (-2) is reported; a file that merely cannot be loaded (-1) is passed over
    // silently.
    if (loaded == -2) CurrentPluginFrontEnd().ReportFault(PluginTroubleText(path, 0, "", why));
    if (loaded != 0) continue;
    // From the entry point to the start function, every call and every write into the record
    // runs under the guard: a plug-in that faults is unloaded and the rest load as usual.
    bool valid = false;
    // Changed just before start() is called, so a fault report names the stage that was reached.
    const char* where = "while it was being loaded";
    int started = -1;
    const int signal = CallPluginGuarded([&] {
      auto entry = reinterpret_cast<GeneralGetPluginFunction>(
          FindSharedSymbol(p.library, GENERAL_ENTRY_NAME));
      p.record = entry ? entry() : nullptr;
      // The version is tested before start is read, since another version may lay out the record
      // differently. configure and finish may be null.
      valid = p.record && p.record->abiVersion == GENERAL_ABI_VERSION && p.record->start;
      if (!valid) return;
      // The host's fields must be written before start(), which may already use them.
      p.record->parentWindow = parent;
      p.record->libraryInstance = p.library.handle;
      where = "in its start function";
      started = p.record->start();
    });
    if (signal != 0) CurrentPluginFrontEnd().ReportFault(PluginTroubleText(path, signal, where));
    if (signal != 0 || !valid || started != 0) {
      UnloadSharedLibrary(&p.library);
      continue;
    }
    p.path = path;
    list.push_back(p);
  }
}

void UnloadGeneralPlugins() {
  std::vector<Loaded>& list = Plugins();
  for (Loaded& p : list) {
    GeneralPlugin* record = p.record;
    const int signal = CallPluginGuarded([record] {
      if (record && record->finish) record->finish();
    });
    if (signal != 0)
      CurrentPluginFrontEnd().ReportFault(
          PluginTroubleText(p.path, signal, "in its finish function"));
    // Must follow finish(), whose code lies in this library; a fault there is reported and the
    // loop goes on.
    UnloadSharedLibrary(&p.library);
    p.record = nullptr;
  }
  list.clear();
}

std::vector<std::string> GeneralPluginTitles() {
  std::vector<std::string> titles;
  for (const Loaded& p : Plugins()) {
    std::string title;
    const GeneralPlugin* record = p.record;
    // A fault leaves the title empty but still adds an entry, so later titles keep their index.
    CallPluginGuarded([&] { title = record->title ? record->title : ""; });
    titles.push_back(title);
  }
  return titles;
}

int ConfigureGeneralPlugin(int index) {
  std::vector<Loaded>& list = Plugins();
  if (index < 0 || index >= static_cast<int>(list.size())) return -1;
  GeneralPlugin* g = list[static_cast<size_t>(index)].record;
  if (!g->configure) return 0;
  const int signal = CallGuarded(RunConfigure, g, FAULT_SEGV | FAULT_BUS | FAULT_ILL_FPE);
  if (signal != 0)
    CurrentPluginFrontEnd().ReportFault(PluginTroubleText(
        list[static_cast<size_t>(index)].path, signal, "in its configuration dialog"));
  return 0;
}

}  // namespace plovex
