/*
 * Builds the plug-in report as one string, folders first, then visualization, DSP and general
 * plug-ins, from fresh directory listings on each call.
 */
#include "app/plugin_listing.h"

#include "platform/directory.h"
#include "platform/paths.h"
#include "plugins/plugin_files.h"

namespace plovex {

std::string PluginListing() {
  std::string text = "Plug-in folders:\n";
  // A missing folder is still listed, with a mark; a path that is not a directory gets the same
  // mark.
  for (const std::string& dir : PluginDirectories())
    text += "  " + dir + (GetPathKind(dir) == PATH_DIRECTORY ? "" : " (none there)") + "\n";
  auto pathOf = [](const std::string& file) { return PluginLibraryPath(file); };
  for (const PluginLibraryInfo& p : ListPluginLibraries(PLUGIN_VIS))
    text += "visualization: " + p.title + "  " + pathOf(p.file) + "\n";
  for (const PluginLibraryInfo& p : ListPluginLibraries(PLUGIN_DSP))
    text += "DSP: " + p.title + "  " + pathOf(p.file) + "\n";
  auto general = [](const std::string& name) { return StartsWithNoCase(name, "gen_"); };
  for (const PluginFile& f : ListPluginFiles(general)) text += "general: " + f.path + "\n";
  return text;
}

}  // namespace plovex
