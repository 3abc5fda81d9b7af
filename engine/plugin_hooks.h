// What the engine asks of the plug-in host (visualization and DSP plug-ins). Until the host
// exists every hook is empty: no plug-in runs and the audio passes unchanged.
#pragma once

#include <cstdint>

namespace plovex {

struct DecoderState;

struct PluginHooks {
  void* context = nullptr;
  // Decode thread. The DSP plug-in's sample hook: may change the granule's PCM in place.
  void (*dspSampleHook)(void* context, int16_t* pcm, int samplesPerChannel, int channels) = nullptr;
  // Decode thread, from inside the decoders: the spectrum (Layer III) and the subband samples
  // (Layer II) before the equalizer and synthesis.
  void (*dspSpectrumHook)(void* context, DecoderState& state) = nullptr;
  void (*dspSubbandHook)(void* context, DecoderState& state) = nullptr;
  // UI thread, at the start of a track: the DSP format and the visualization plug-in format with
  // the delay-line size of the built-in visualization.
  void (*setDspFormat)(void* context, int channels, int rate, int blockSamples) = nullptr;
  void (*setPluginFormat)(void* context, int rate, int channels, int delaySlots) = nullptr;
  // Any thread: the running visualization module's channel requests, or 0 when none runs.
  int (*visPluginRunning)(void* context) = nullptr;
  int (*spectrumChannels)(void* context) = nullptr;
  int (*waveChannels)(void* context) = nullptr;
  // UI thread: start the selected visualization plug-in when none runs (visAutoExecute).
  void (*startVisPlugin)(void* context) = nullptr;
};

void SetPluginHooks(const PluginHooks& hooks);
const PluginHooks& CurrentPluginHooks();

}  // namespace plovex
