// What the "Plug-ins" preferences page asks of the plug-in host: the libraries beside the program
// that export each interface, their modules, and the page's buttons. The start-up sets the
// plug-in host in; until then a silent default lists nothing and does nothing.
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

class PluginPageHost {
 public:
  virtual ~PluginPageHost() = default;
  // The visualization libraries beside the program.
  virtual std::vector<PluginLibrary> VisLibraries() = 0;
  // The DSP libraries beside the program.
  virtual std::vector<PluginLibrary> DspLibraries() = 0;
  // The module titles of a visualization library, in index order.
  virtual std::vector<std::string> VisModules(const std::string& file) = 0;
  // The module titles of a DSP library, in index order.
  virtual std::vector<std::string> DspModules(const std::string& file) = 0;
  // The titles of the loaded general-purpose plug-ins.
  virtual std::vector<std::string> GeneralTitles() = 0;
  // Starts the visualization module with this priority (0..4) without keeping the choice.
  virtual void TestVis(const std::string& file, int module, int priority) = 0;
  // The visualization module's own configuration; PLUGIN_CONFIGURED, PLUGIN_LOAD_ERROR or
  // PLUGIN_FAULT.
  virtual int ConfigureVis(const std::string& file, int module) = 0;
  // The DSP module's own configuration, answered as ConfigureVis.
  virtual int ConfigureDsp(const std::string& file, int module) = 0;
  // The configuration of the general-purpose plug-in at this index of GeneralTitles.
  virtual void ConfigureGeneral(int index) = 0;
  // After the page stored a new DSP choice: reload it (deferred to the decode thread while a
  // track plays).
  virtual void ReloadDsp() = 0;
};

// The page without a plug-in host: no library is listed and nothing is configured.
class SilentPluginPageHost : public PluginPageHost {
 public:
  std::vector<PluginLibrary> VisLibraries() override { return {}; }
  std::vector<PluginLibrary> DspLibraries() override { return {}; }
  std::vector<std::string> VisModules(const std::string&) override { return {}; }
  std::vector<std::string> DspModules(const std::string&) override { return {}; }
  std::vector<std::string> GeneralTitles() override { return {}; }
  void TestVis(const std::string&, int, int) override {}
  int ConfigureVis(const std::string&, int) override { return PLUGIN_LOAD_ERROR; }
  int ConfigureDsp(const std::string&, int) override { return PLUGIN_LOAD_ERROR; }
  void ConfigureGeneral(int) override {}
  void ReloadDsp() override {}
};

// The host in force; null puts the silent default back. UI thread.
void SetPluginPageHost(PluginPageHost* host);
PluginPageHost& PluginPage();

}  // namespace plovex
