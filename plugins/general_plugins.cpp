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
  GeneralPlugin* record = nullptr;
};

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
  auto general = [](const std::string& name) { return StartsWithNoCase(name, "gen_"); };
  for (const PluginFile& item : ListPluginFiles(general)) {
    if (static_cast<int>(list.size()) >= GENERAL_PLUGINS_MAX) break;
    Loaded p;
    if (LoadSharedLibrary(item.path, &p.library) != 0) continue;
    auto entry =
        reinterpret_cast<GeneralGetPluginFunction>(FindSharedSymbol(p.library, GENERAL_ENTRY_NAME));
    p.record = entry ? entry() : nullptr;
    if (!p.record || p.record->abiVersion != GENERAL_ABI_VERSION || !p.record->start) {
      UnloadSharedLibrary(&p.library);
      continue;
    }
    p.record->parentWindow = CurrentPluginFrontEnd().ParentWindow();
    p.record->libraryInstance = p.library.handle;
    if (p.record->start() != 0) {
      UnloadSharedLibrary(&p.library);
      continue;
    }
    list.push_back(p);
  }
}

void UnloadGeneralPlugins() {
  std::vector<Loaded>& list = Plugins();
  for (Loaded& p : list) {
    if (p.record && p.record->finish) p.record->finish();
    UnloadSharedLibrary(&p.library);
    p.record = nullptr;
  }
  list.clear();
}

std::vector<std::string> GeneralPluginTitles() {
  std::vector<std::string> titles;
  for (const Loaded& p : Plugins()) titles.push_back(p.record->title ? p.record->title : "");
  return titles;
}

int ConfigureGeneralPlugin(int index) {
  std::vector<Loaded>& list = Plugins();
  if (index < 0 || index >= static_cast<int>(list.size())) return -1;
  GeneralPlugin* g = list[static_cast<size_t>(index)].record;
  if (!g->configure) return 0;
  if (CallGuarded(RunConfigure, g, FAULT_SEGV | FAULT_BUS | FAULT_ILL_FPE) != 0)
    CurrentPluginFrontEnd().ReportFault();
  return 0;
}

}  // namespace plovex
