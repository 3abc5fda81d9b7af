// What the "Plug-ins" preferences page asks of the plug-in host: the libraries beside the program
// that export each interface, their modules, and the page's buttons. The host fills
// pluginPageHost at start-up; an empty operation lists nothing or does nothing.
#pragma once

#include <string>
#include <vector>

namespace plovex {

struct PluginLibrary {
  std::string file;   // the file name, as the settings store it
  std::string shown;  // "title (file)" as the list shows it
};

// Results of the configure calls.
enum : int { PLUGIN_CONFIGURED = 0, PLUGIN_LOAD_ERROR = -1, PLUGIN_FAULT = -2 };

struct PluginPageHost {
  // The visualization and DSP libraries beside the program.
  std::vector<PluginLibrary> (*visLibraries)() = nullptr;
  std::vector<PluginLibrary> (*dspLibraries)() = nullptr;
  // The module titles of a library, in index order.
  std::vector<std::string> (*visModules)(const std::string& file) = nullptr;
  std::vector<std::string> (*dspModules)(const std::string& file) = nullptr;
  // The titles of the loaded general-purpose plug-ins.
  std::vector<std::string> (*generalTitles)() = nullptr;
  // Starts the visualization module with this priority (0..4) without keeping the choice.
  void (*testVis)(const std::string& file, int module, int priority) = nullptr;
  // The module's own configuration; PLUGIN_CONFIGURED, PLUGIN_LOAD_ERROR or PLUGIN_FAULT.
  int (*configureVis)(const std::string& file, int module) = nullptr;
  int (*configureDsp)(const std::string& file, int module) = nullptr;
  void (*configureGeneral)(int index) = nullptr;
  // After the page stored a new DSP choice: reload it (deferred to the decode thread while a
  // track plays).
  void (*reloadDsp)() = nullptr;
};

extern PluginPageHost pluginPageHost;

}  // namespace plovex
