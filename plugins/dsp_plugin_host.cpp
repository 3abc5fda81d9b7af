#include "plugins/dsp_plugin_host.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "decoder/decoder_state.h"
#include "engine/engine_shell.h"
#include "platform/fault_guard.h"
#include "platform/shared_library.h"
#include "plugins/plovex_plugin.h"
#include "plugins/plugin_files.h"
#include "platform/protocol.h"
#include "plugins/plugin_front_end.h"
#include "settings/settings.h"

namespace plovex {

namespace {

constexpr int GUARDED_FAULTS = FAULT_SEGV | FAULT_BUS | FAULT_ILL_FPE;
// The Stop button's command (commands/command_table.h): a plug-in that hung stops playback.
constexpr intptr_t STOP_COMMAND_ID = 40047;

using WatchClock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             WatchClock::now().time_since_epoch())
      .count();
}

// The watchdog of the calls into a loaded DSP module: a thread that looks, every few
// milliseconds, whether the call running now began more than DSP_CALL_LIMIT_MS ago, and then
// ends it through the fault guard (the call returns as if it had faulted).
struct Watchdog {
  std::atomic<int64_t> since{0};  // when the running call began; 0 when none runs
  std::atomic<uint64_t> call{0};  // counts the calls, so a call that ended is never ended
  std::atomic<pthread_t> thread{};
  uint64_t givenUp = 0;  // the watcher's own: the call it ended last
  std::thread watcher;
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;

  void Start() {
    if (watcher.joinable()) return;
    stop = false;
    watcher = std::thread([this] { Watch(); });
  }
  void Stop() {
    if (!watcher.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(lock);
      stop = true;
    }
    wake.notify_all();
    watcher.join();
  }
  void Watch() {
    std::unique_lock<std::mutex> hold(lock);
    while (!wake.wait_for(hold, std::chrono::milliseconds(50), [this] { return stop; })) {
      const uint64_t c = call.load();
      const int64_t began = since.load();
      const pthread_t t = thread.load();
      if (began == 0 || c == givenUp || call.load() != c) continue;
      if (NowNs() - began < static_cast<int64_t>(DSP_CALL_LIMIT_MS) * 1000000) continue;
      givenUp = c;
      InterruptGuardedCall(t);
    }
  }
};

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
  std::string file;  // the configured name of the loaded (or last tried) library
  std::string path;  // where it was loaded from
  Watchdog watchdog;
};

DspHost& Host() {
  static DspHost h;
  return h;
}

struct HookCall {
  DspModule* module;
  int which;  // 0 sample, 1 spectrum, 2 subband, 3 finish, 4 start, 5 format, 6 format writes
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
    case 6: {  // the host's own writes of the format into the plug-in's record
      const auto* f = static_cast<const int*>(c.data);
      m->channels = f[0];
      m->sampleRate = f[1];
      m->blockSamples = f[2];
      break;
    }
    default:
      break;
  }
}

// Forgets the module without calling it again (after a fault its state is unknown).
void DropLocked(DspHost& h) {
  h.module = nullptr;
  h.loaded.store(false, std::memory_order_release);
  h.watchdog.Stop();
  UnloadSharedLibrary(&h.library);
}

constexpr const char* HOOK_PLACES[] = {
    "in its sample hook", "in its spectrum hook", "in its subband hook", "in its finish function",
    "in its start function", "in its format call",
};

// Turns the plug-in off: the saved choice is cleared (when it still names this file), so the
// next start plays without it, and the user is told once.
void TurnOffLocked(DspHost& h, int signal, const char* where, const std::string& why = {}) {
  DropLocked(h);
  const std::string shown = h.path.empty() ? h.file : h.path;
  if (h.file == std::string(settings.dspPluginFile,
                            strnlen(settings.dspPluginFile, sizeof settings.dspPluginFile))) {
    SetSettingsText(settings.dspPluginFile, "");
    settings.dspPluginModule = 0;
  }
  CurrentPluginFrontEnd().ReportFault(PluginTroubleText(shown, signal, where, why));
}

// Calls into the module under the guard and the watchdog; a fault, or a call that does not
// return in time, turns the plug-in off (a call that hung also stops playback). False then.
bool CallLocked(DspHost& h, int which, void* data) {
  HookCall call{h.module, which, data};
  Watchdog& w = h.watchdog;
  w.thread.store(pthread_self());
  w.call.fetch_add(1);
  w.since.store(NowNs());
  const int signal = CallGuardedQuick(RunHook, &call, GUARDED_FAULTS | FAULT_HANG);
  w.since.store(0);
  if (signal == 0) return true;
  const bool hung = signal == GuardInterruptSignal();
  TurnOffLocked(h, hung ? PLUGIN_HUNG : signal, HOOK_PLACES[which]);
  if (hung) Shell().PostMessage(static_cast<int>(WM_COMMAND), STOP_COMMAND_ID, 0);
  return false;
}

void UnloadLocked(DspHost& h) {
  if (h.module) CallLocked(h, 3, nullptr);
  DropLocked(h);
}

// Writes the stored format into the module, under the guard (the record is the plug-in's).
bool WriteFormatLocked(DspHost& h) {
  int format[3] = {h.channels, h.rate, h.blockSamples};
  HookCall call{h.module, 6, format};
  const int signal = CallGuardedQuick(RunHook, &call, GUARDED_FAULTS);
  if (signal == 0) return true;
  TurnOffLocked(h, signal, "while the host wrote its format");
  return false;
}

void LoadLocked(DspHost& h) {
  UnloadLocked(h);
  h.reloadRequested.store(false, std::memory_order_relaxed);
  h.file.assign(settings.dspPluginFile, strnlen(settings.dspPluginFile, sizeof settings.dspPluginFile));
  h.path.clear();
  if (h.file.empty()) return;
  h.path = PluginLibraryPath(h.file);
  std::string why;
  const int loaded = LoadPluginLibrary(h.path, &h.library, &why);
  if (loaded == -2) TurnOffLocked(h, 0, "", why);
  if (loaded != 0) return;
  h.watchdog.Start();
  // The entry point, the header, the module and the host's own writes into it all run under the
  // guard: a module pointer that leads nowhere faults here, not in the middle of playback.
  const uintptr_t parent = CurrentPluginFrontEnd().ParentWindow();
  const int index = settings.dspPluginModule;
  DspModule* module = nullptr;
  const int signal = CallPluginGuarded([&] {
    auto entry =
        reinterpret_cast<DspGetHeaderFunction>(FindSharedSymbol(h.library, DSP_ENTRY_NAME));
    DspHeader* header = entry ? entry() : nullptr;
    if (header && header->abiVersion == DSP_ABI_VERSION) {
      header = entry();
      if (header && header->getModule) module = header->getModule(index);
    }
    if (module) {
      module->parentWindow = parent;
      module->libraryInstance = h.library.handle;
    }
  });
  if (signal != 0) {
    TurnOffLocked(h, signal, "while it was being loaded");
    return;
  }
  if (!module) {
    DropLocked(h);
    return;
  }
  h.module = module;
  if (!CallLocked(h, 4, nullptr)) return;
  if (!WriteFormatLocked(h)) return;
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
  if (h.module && WriteFormatLocked(h)) CallLocked(h, 5, nullptr);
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
