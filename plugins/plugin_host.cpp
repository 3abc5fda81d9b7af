/*
 * Forwards two interfaces, one for the engine and one for the preferences page, to the free
 * functions of the plug-in hosts. Neither adapter object has data of its own: the state lives in
 * those hosts and in the global settings. The file-level helpers convert results for the page, and
 * the test start passes its choice through the settings, because the visualization start takes no
 * arguments and reads them there.
 */
#include "plugins/plugin_host.h"

#include <cstring>

#include "engine/playback_control.h"
#include "plugins/dsp_plugin_host.h"
#include "plugins/general_plugins.h"
#include "plugins/plugin_files.h"
#include "plugins/vis_plugin_host.h"
#include "settings/plugin_page.h"
#include "settings/settings.h"

namespace plovex {

namespace {

std::vector<PluginLibrary> Libraries(PluginKind kind) {
  std::vector<PluginLibrary> list;
  for (const PluginLibraryInfo& i : ListPluginLibraries(kind)) list.push_back({i.file, i.label});
  return list;
}

std::vector<std::string> Modules(const std::string& file, PluginKind kind) {
  std::vector<std::string> titles;
  ListPluginModules(file, kind, &titles);
  return titles;
}

// A negative module means the first one. The sign of the result picks the answer: 0 is configured,
// -2 would be a load error, 11 a fault.
int Configure(const std::string& file, PluginKind kind, int module) {
  const int r = ConfigurePluginModule(file, kind, module < 0 ? 0 : module);
  return r == 0 ? PLUGIN_CONFIGURED : r < 0 ? PLUGIN_LOAD_ERROR : PLUGIN_FAULT;
}

// The page's Test button: the chosen module starts, the stored choice stays as it was.
void TestVis(const std::string& file, int module, int priority) {
  // The whole array is saved, not just the text up to its zero, so the copy back restores every
  // byte.
  char savedFile[sizeof settings.visPluginFile];
  std::memcpy(savedFile, settings.visPluginFile, sizeof savedFile);
  const uint8_t savedModule = settings.visPluginModule;
  const uint8_t savedPriority = settings.visPluginPriority;
  if (SetSettingsText(settings.visPluginFile, file)) {
    settings.visPluginModule = static_cast<uint8_t>(module < 0 ? 0 : module);
    settings.visPluginPriority = static_cast<uint8_t>(priority);
    StartVisPlugin();
  }
  // Restoring this early is possible because StartVisPlugin has by now copied the file name, used
  // the module index and handed the priority to the thread by value. It also undoes the clearing
  // of the choice when the load itself is refused or faults.
  std::memcpy(settings.visPluginFile, savedFile, sizeof savedFile);
  settings.visPluginModule = savedModule;
  settings.visPluginPriority = savedPriority;
}

class LoadedPlugins : public PluginHost {
 public:
  // The plovex:: prefix matters where a free function shares the member's name: without it the
  // name finds the member, and DspSpectrumHook(s) would call itself without end.
  void DspSampleHook(int16_t* pcm, int, int) override { plovex::DspSampleHook(pcm); }
  void DspSpectrumHook(DecoderState& s) override { plovex::DspSpectrumHook(s); }
  void DspSubbandHook(DecoderState& s) override { plovex::DspSubbandHook(s); }
  int DspPluginLoaded() override { return plovex::DspPluginLoaded() ? 1 : 0; }
  void SetDspFormat(int channels, int rate, int block) override {
    plovex::SetDspFormat(channels, rate, block);
  }
  // The rate comes first here but second in SetDspFormat; all are int, so the compiler would not
  // notice a swap.
  void SetPluginFormat(int rate, int channels, int slots) override {
    plovex::SetPluginFormat(rate, channels, slots);
  }
  int VisPluginRunning() override { return IsVisPluginRunning() ? 1 : 0; }
  int SpectrumChannels() override { return VisPluginSpectrumChannels(); }
  int WaveChannels() override { return VisPluginWaveChannels(); }
  void StartVisPlugin() override { plovex::StartVisPlugin(); }
  void ToggleVisPlugin() override { plovex::ToggleVisPlugin(); }
};

}  // namespace

PluginHost& ThePluginHost() {
  static LoadedPlugins host;
  return host;
}

namespace {

// The "Plug-ins" preferences page on the DSP, visualization and general plug-in hosts.
class LoadedPluginPage : public PluginPageHost {
 public:
  std::vector<PluginLibrary> VisLibraries() override { return Libraries(PLUGIN_VIS); }
  std::vector<PluginLibrary> DspLibraries() override { return Libraries(PLUGIN_DSP); }
  std::vector<std::string> VisModules(const std::string& file) override {
    return Modules(file, PLUGIN_VIS);
  }
  std::vector<std::string> DspModules(const std::string& file) override {
    return Modules(file, PLUGIN_DSP);
  }
  std::vector<std::string> GeneralTitles() override { return GeneralPluginTitles(); }
  void TestVis(const std::string& file, int module, int priority) override {
    plovex::TestVis(file, module, priority);
  }
  int ConfigureVis(const std::string& file, int module) override {
    return Configure(file, PLUGIN_VIS, module);
  }
  int ConfigureDsp(const std::string& file, int module) override {
    return Configure(file, PLUGIN_DSP, module);
  }
  void ConfigureGeneral(int index) override { ConfigureGeneralPlugin(index); }
  // While a track plays the decode thread reloads before its next hook, so the module is never
  // unloaded under a running hook.
  void ReloadDsp() override {
    // With nothing playing, no hook would follow to carry out a request, so the reload happens at
    // once in this call.
    if (PlaybackPlaying())
      RequestDspReload();
    else
      ReloadDspPlugin();
  }
};

}  // namespace

PluginPageHost& ThePluginPage() {
  static LoadedPluginPage page;
  return page;
}

}  // namespace plovex
