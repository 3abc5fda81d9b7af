// What the engine and the main window ask of the plug-in host (visualization and DSP plug-ins).
// The plug-in host implements it; until it is wired, a host without plug-ins answers: no plug-in
// runs, the audio passes unchanged and every query answers 0.
#pragma once

#include <cstdint>

namespace plovex {

struct DecoderState;

class PluginHost {
 public:
  virtual ~PluginHost() = default;

  // Decode thread. The DSP plug-in's sample hook: may change the granule's PCM in place.
  virtual void DspSampleHook(int16_t* pcm, int samplesPerChannel, int channels) = 0;
  // Decode thread, from inside the decoders: the spectrum (Layer III) before the equalizer and
  // synthesis; for a library's samples (FLAC, Vorbis, Opus), the visualizations' spectrum of the
  // granule.
  virtual void DspSpectrumHook(DecoderState& state) = 0;
  // Decode thread, from inside the decoders: the subband samples (Layer II) before the equalizer
  // and synthesis.
  virtual void DspSubbandHook(DecoderState& state) = 0;
  // Decode thread: 1 while a DSP module is loaded. A source without spectral lines of its own
  // works its spectrum out for the spectrum hook only then.
  virtual int DspPluginLoaded() = 0;
  // UI thread, at the start of a track: the DSP plug-in's format (samples per granule per
  // channel).
  virtual void SetDspFormat(int channels, int rate, int blockSamples) = 0;
  // UI thread, at the start of a track: the visualization plug-in's format, with the delay-line
  // size of the built-in visualization.
  virtual void SetPluginFormat(int rate, int channels, int delaySlots) = 0;
  // Any thread: 1 while a visualization module runs.
  virtual int VisPluginRunning() = 0;
  // Any thread: the running visualization module's spectrum and waveform channel requests.
  virtual int SpectrumChannels() = 0;
  virtual int WaveChannels() = 0;
  // UI thread: start the selected visualization plug-in when none runs (visAutoExecute).
  virtual void StartVisPlugin() = 0;
  // UI thread: a double-click on the visualization starts the selected plug-in, or stops the
  // running one.
  virtual void ToggleVisPlugin() = 0;
};

// The host without plug-ins: no plug-in runs, the audio passes unchanged and every query answers 0.
class SilentPluginHost : public PluginHost {
 public:
  void DspSampleHook(int16_t*, int, int) override {}
  void DspSpectrumHook(DecoderState&) override {}
  void DspSubbandHook(DecoderState&) override {}
  int DspPluginLoaded() override { return 0; }
  void SetDspFormat(int, int, int) override {}
  void SetPluginFormat(int, int, int) override {}
  int VisPluginRunning() override { return 0; }
  int SpectrumChannels() override { return 0; }
  int WaveChannels() override { return 0; }
  void StartVisPlugin() override {}
  void ToggleVisPlugin() override {}
};

// The host in force, wired by WirePlayer (app/wiring.cpp); null puts the host without plug-ins
// back.
void SetPluginHost(PluginHost* host);
// Any thread.
PluginHost& CurrentPluginHost();

}  // namespace plovex
