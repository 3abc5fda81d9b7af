#include "plugins/dsp_plugin_host.h"

#include <atomic>
#include <mutex>
#include <string>

#include "decoder/decoder_state.h"
#include "platform/fault_guard.h"
#include "platform/shared_library.h"
#include "plugins/plovex_plugin.h"
#include "plugins/plugin_files.h"
#include "plugins/plugin_front_end.h"
#include "settings/settings.h"

namespace plovex {

namespace {

constexpr int GUARDED_FAULTS = FAULT_SEGV | FAULT_BUS | FAULT_ILL_FPE;

struct DspHost {
  // Loading and unloading run on the UI thread while nothing plays, else on the decode thread;
  // the lock keeps a teardown from meeting a reload.
  std::mutex lock;
  SharedLibrary library;
  DspModule* module = nullptr;
  std::atomic<bool> loaded{false};
  std::atomic<bool> reloadRequested{false};
  int channels = 2;
  int rate = 44100;
  int blockSamples = 576;
};

DspHost& Host() {
  static DspHost h;
  return h;
}

struct HookCall {
  DspModule* module;
  int which;  // 0 sample, 1 spectrum, 2 subband, 3 finish, 4 start, 5 format
  void* data;
};

void RunHook(void* context) {
  const HookCall& c = *static_cast<HookCall*>(context);
  DspModule* m = c.module;
  switch (c.which) {
    case 0:
      if (m->sampleHook) m->sampleHook(m, static_cast<short*>(c.data));
      break;
    case 1:
      if (m->spectrumHook) m->spectrumHook(m, static_cast<float*>(c.data));
      break;
    case 2:
      if (m->subbandHook) m->subbandHook(m, static_cast<float*>(c.data));
      break;
    case 3:
      if (m->finish) m->finish(m);
      break;
    case 4:
      if (m->start) m->start(m);
      break;
    case 5:
      if (m->formatChanged) m->formatChanged(m);
      break;
    default:
      break;
  }
}

// Forgets the module without calling it again (after a fault its state is unknown).
void DropLocked(DspHost& h) {
  h.module = nullptr;
  h.loaded.store(false, std::memory_order_release);
  UnloadSharedLibrary(&h.library);
}

// Calls into the module under the guard; a fault drops the module. False after a fault.
bool CallLocked(DspHost& h, int which, void* data) {
  HookCall call{h.module, which, data};
  if (CallGuardedQuick(RunHook, &call, GUARDED_FAULTS) == 0) return true;
  DropLocked(h);
  CurrentPluginFrontEnd().ReportFault();
  return false;
}

void UnloadLocked(DspHost& h) {
  if (h.module) CallLocked(h, 3, nullptr);
  DropLocked(h);
}

void WriteFormatLocked(DspHost& h) {
  h.module->channels = h.channels;
  h.module->sampleRate = h.rate;
  h.module->blockSamples = h.blockSamples;
}

void LoadLocked(DspHost& h) {
  UnloadLocked(h);
  h.reloadRequested.store(false, std::memory_order_relaxed);
  const std::string file(settings.dspPluginFile,
                         strnlen(settings.dspPluginFile, sizeof settings.dspPluginFile));
  if (file.empty()) return;
  if (LoadSharedLibrary(PluginLibraryPath(file), &h.library) != 0) return;
  auto entry = reinterpret_cast<DspGetHeaderFunction>(FindSharedSymbol(h.library, DSP_ENTRY_NAME));
  DspHeader* header = entry ? entry() : nullptr;
  DspModule* module = nullptr;
  if (header && header->abiVersion == DSP_ABI_VERSION) {
    header = entry();
    if (header && header->getModule) module = header->getModule(settings.dspPluginModule);
  }
  if (!module) {
    UnloadSharedLibrary(&h.library);
    return;
  }
  h.module = module;
  module->parentWindow = CurrentPluginFrontEnd().ParentWindow();
  module->libraryInstance = h.library.handle;
  if (!CallLocked(h, 4, nullptr)) return;
  WriteFormatLocked(h);
  if (!CallLocked(h, 5, nullptr)) return;
  h.loaded.store(true, std::memory_order_release);
}

void ReloadIfRequested(DspHost& h) {
  if (!h.reloadRequested.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(h.lock);
  if (h.reloadRequested.load(std::memory_order_relaxed)) LoadLocked(h);
}

void Hook(int which, void* data) {
  DspHost& h = Host();
  ReloadIfRequested(h);
  if (!h.loaded.load(std::memory_order_acquire)) return;
  // Only the decode thread calls hooks, and the UI thread changes the module only while nothing
  // plays, so the lock is free here; it is taken to make that rule checkable.
  std::lock_guard<std::mutex> hold(h.lock);
  if (h.module) CallLocked(h, which, data);
}

}  // namespace

void ReloadDspPlugin() {
  DspHost& h = Host();
  std::lock_guard<std::mutex> hold(h.lock);
  LoadLocked(h);
}

void RequestDspReload() {
  Host().reloadRequested.store(true, std::memory_order_release);
}

void UnloadDspPlugin() {
  DspHost& h = Host();
  std::lock_guard<std::mutex> hold(h.lock);
  UnloadLocked(h);
  h.reloadRequested.store(false, std::memory_order_relaxed);
}

void SetDspFormat(int channels, int rate, int blockSamples) {
  DspHost& h = Host();
  std::lock_guard<std::mutex> hold(h.lock);
  if (!h.module && settings.dspPluginFile[0] != 0) LoadLocked(h);
  h.channels = channels;
  h.rate = rate;
  h.blockSamples = blockSamples;
  if (h.module) {
    WriteFormatLocked(h);
    CallLocked(h, 5, nullptr);
  }
}

void DspSampleHook(int16_t* pcm) {
  Hook(0, pcm);
}

void DspSpectrumHook(DecoderState& state) {
  Hook(1, &state.spectrum[0][0]);
}

void DspSubbandHook(DecoderState& state) {
  Hook(2, &state.layer2Samples[0][0][0]);
}

bool DspPluginLoaded() {
  return Host().loaded.load(std::memory_order_acquire);
}

}  // namespace plovex
