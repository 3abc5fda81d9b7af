#include "plugins/plugin_host.h"

#include "engine/plugin_hooks.h"
#include "plugins/dsp_plugin_host.h"
#include "plugins/vis_plugin_host.h"

namespace plovex {

void InstallPluginHost() {
  PluginHooks h;
  h.dspSampleHook = [](void*, int16_t* pcm, int, int) { DspSampleHook(pcm); };
  h.dspSpectrumHook = [](void*, DecoderState& s) { DspSpectrumHook(s); };
  h.dspSubbandHook = [](void*, DecoderState& s) { DspSubbandHook(s); };
  h.setDspFormat = [](void*, int channels, int rate, int block) {
    SetDspFormat(channels, rate, block);
  };
  h.setPluginFormat = [](void*, int rate, int channels, int slots) {
    SetPluginFormat(rate, channels, slots);
  };
  h.visPluginRunning = [](void*) { return IsVisPluginRunning() ? 1 : 0; };
  h.spectrumChannels = [](void*) { return VisPluginSpectrumChannels(); };
  h.waveChannels = [](void*) { return VisPluginWaveChannels(); };
  h.startVisPlugin = [](void*) { StartVisPlugin(); };
  SetPluginHooks(h);
}

}  // namespace plovex
