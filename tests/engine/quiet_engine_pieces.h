// The bases of tests' engine pieces (plug-in host, network source) that follow a few operations:
// every other one does what the silent default's does.
#pragma once

#include "engine/plugin_host.h"
#include "engine/stream_source.h"

namespace plovex {

class QuietPluginHost : public PluginHost {
 public:
  void DspSampleHook(int16_t*, int, int) override {}
  void DspSpectrumHook(DecoderState&) override {}
  void DspSubbandHook(DecoderState&) override {}
  void SetDspFormat(int, int, int) override {}
  void SetPluginFormat(int, int, int) override {}
  int VisPluginRunning() override { return 0; }
  int SpectrumChannels() override { return 0; }
  int WaveChannels() override { return 0; }
  void StartVisPlugin() override {}
  void ToggleVisPlugin() override {}
};

class QuietStreamSource : public StreamSource {
 public:
  int Open(StreamRing&, const char*) override { return -1; }
  void Close(StreamRing&) override {}
  void ReaderThread(WorkerState&, std::shared_ptr<PlaybackState>) override {}
};

}  // namespace plovex
