// The general-purpose plug-ins: every "gen_*.so" of the program's directory, loaded once the main
// window exists, kept for the whole run, told to finish and unloaded at exit.
#pragma once

#include <string>
#include <vector>

namespace plovex {

// At most this many general plug-ins are kept.
inline constexpr int GENERAL_PLUGINS_MAX = 255;

// Loads, in name order, each "gen_*.so" (any case) with a valid record and starts it; a plug-in
// whose start does not return 0 is unloaded again. Loads nothing when plug-ins are already loaded.
void LoadGeneralPlugins();
// For each kept plug-in in load order: finish, unload.
void UnloadGeneralPlugins();
// The titles of the kept plug-ins, in load order (the preferences' list).
std::vector<std::string> GeneralPluginTitles();
// Shows the configuration of the kept plug-in at that index (UI thread). A fault inside it is
// caught and reported. Returns 0, or -1 for an index with no plug-in.
int ConfigureGeneralPlugin(int index);

}  // namespace plovex
