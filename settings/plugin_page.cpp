#include "settings/plugin_page.h"

#include "platform/directory.h"
#include "platform/paths.h"

namespace plovex {

PluginPageHost pluginPageHost;

std::vector<PluginLibrary> PluginFilesByName(const std::string& folder, bool visualization) {
  std::vector<DirectoryItem> items;
  std::vector<PluginLibrary> found;
  if (ListDirectory(folder, &items) != 0) return found;
  for (const DirectoryItem& item : items) {
    if (!item.isFile || !EndsWithNoCase(item.name, ".so")) continue;
    if (StartsWithNoCase(item.name, "gen_")) continue;
    if (StartsWithNoCase(item.name, visualization ? "dsp_" : "vis_")) continue;
    found.push_back({item.name, item.name});
  }
  return found;
}

}  // namespace plovex
