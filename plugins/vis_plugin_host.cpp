#include "plugins/vis_plugin_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "engine/audio_output.h"
#include "engine/output_stage.h"
#include "engine/playback_control.h"
#include "platform/fault_guard.h"
#include "platform/shared_library.h"
#include "platform/threads.h"
#include "plugins/plovex_plugin.h"
#include "plugins/plugin_files.h"
#include "plugins/plugin_front_end.h"
#include "settings/settings.h"

namespace plovex {

namespace {

constexpr int GUARDED_FAULTS = FAULT_SEGV | FAULT_BUS | FAULT_ILL_FPE;

// Guards the clearing of the saved choice from the plug-in thread against another clearing.
std::mutex g_choiceLock;

struct VisRun {
  SharedLibrary library;
  VisModule* module = nullptr;
  std::string file;        // the configured name
  std::string path;        // where it was loaded from
  bool faulted = false;    // the plug-in thread's own: after a fault the module is not called
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
};

struct VisHost {
  std::thread thread;
  VisRun* run = nullptr;  // owned by the thread's body until it is joined
  std::atomic<bool> running{false};
  std::atomic<int> spectrumChannels{0};
  std::atomic<int> waveChannels{0};
  int rate = 44100;
  int channels = 2;
  int delaySlots = 228;
};

VisHost& Host() {
  static VisHost h;
  return h;
}

struct ModuleCall {
  VisModule* module;
  int which;  // 0 start, 1 draw, 2 finish
  int result;
};

void RunCall(void* context) {
  ModuleCall& c = *static_cast<ModuleCall*>(context);
  VisModule* m = c.module;
  c.result = 0;
  if (c.which == 0)
    c.result = m->start ? m->start(m) : 0;
  else if (c.which == 1)
    c.result = m->draw ? m->draw(m) : 0;
  else if (m->finish)
    m->finish(m);
}

constexpr const char* VIS_PLACES[] = {"in its start function", "in its draw function",
                                      "in its finish function"};

// Turns the plug-in off after a fault or a refusal: the saved choice is cleared when it still
// names this file, so the next start (auto-execute on) plays without it; the user is told once.
void TurnOff(const std::string& file, const std::string& path, int signal, const char* where,
             const std::string& why = {}) {
  {
    std::lock_guard<std::mutex> hold(g_choiceLock);
    if (file == std::string(settings.visPluginFile,
                            strnlen(settings.visPluginFile, sizeof settings.visPluginFile))) {
      SetSettingsText(settings.visPluginFile, "");
      settings.visPluginModule = 0;
    }
  }
  CurrentPluginFrontEnd().ReportFault(PluginTroubleText(path, signal, where, why));
}

// Calls the module under the guard: its result, or -1 after a fault (the plug-in is turned off).
int Call(VisRun* run, int which) {
  ModuleCall call{run->module, which, 0};
  const int signal = CallGuarded(RunCall, &call, GUARDED_FAULTS);
  if (signal != 0) {
    run->faulted = true;
    TurnOff(run->file, run->path, signal, VIS_PLACES[which]);
    return -1;
  }
  return call.result;
}

struct Fetch {
  int32_t t;
  bool wav;
  VisModule* module;
  int spectrumChannels;
  int waveChannels;
  bool found;
};

// Copies the slot nearest to t (within 200 ms; in WAV mode the one slot) into the module.
void FetchNearest(void* context, const uint8_t* slots, int count, int slotBytes) {
  Fetch& f = *static_cast<Fetch*>(context);
  f.found = false;
  if (!slots || count <= 0) return;
  int best = 0;
  if (!f.wav) {
    int64_t bestDistance = -1;
    for (int i = 0; i < count; ++i) {
      int32_t stamp;
      std::memcpy(&stamp, slots + static_cast<size_t>(i) * slotBytes, 4);
      const int64_t d = std::llabs(static_cast<int64_t>(stamp) - f.t);
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    if (bestDistance >= 200) return;
  }
  const uint8_t* data = slots + static_cast<size_t>(best) * slotBytes + 4;
  const size_t room = static_cast<size_t>(slotBytes - 4);
  VisModule* m = f.module;
  const size_t s = static_cast<size_t>(f.spectrumChannels) * 576;
  const size_t w = static_cast<size_t>(f.waveChannels) * 576;
  if (s + w > room) return;
  std::memcpy(m->spectrum, data, s);
  std::memcpy(m->waveform, data + s, w);
  f.found = true;
}

void ThreadBody(VisRun* run, int priority) {
  SetCurrentThreadName("plovex-vis");
  ApplyCurrentThreadLevel(priority);
  VisModule* m = run->module;
  VisHost& h = Host();
  if (Call(run, 0) == 0) {
    bool finalRender = false;
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(run->lock);
        if (run->stop) break;
      }
      const int interval = std::max(m->intervalMs, VIS_PLUGIN_MIN_INTERVAL_MS);
      if (!PlaybackPaused()) {
        const bool playing = PlaybackPlaying() != 0;
        Fetch f{static_cast<int32_t>(GetOutputTime() + m->lagMs),
                OutputIsWavFile() != 0,
                m,
                h.spectrumChannels.load(),
                h.waveChannels.load(),
                false};
        if (playing) ReadPluginDelayLine(FetchNearest, &f);
        if (!f.found) {
          std::memset(m->spectrum, 0, sizeof m->spectrum);
          std::memset(m->waveform, 0, sizeof m->waveform);
        }
        if (playing) finalRender = true;
        if (finalRender && Call(run, 1) != 0) break;
        if (!playing) finalRender = false;
      }
      std::unique_lock<std::mutex> hold(run->lock);
      run->wake.wait_for(hold, std::chrono::milliseconds(interval), [run] { return run->stop; });
    }
  }
  if (!run->faulted) Call(run, 2);  // a module that faulted is not called again
  h.running.store(false);
  h.spectrumChannels.store(0);
  h.waveChannels.store(0);
  {
    std::lock_guard<std::mutex> hold(run->lock);  // SetPluginFormat writes into the module
    run->module = nullptr;
  }
  UnloadSharedLibrary(&run->library);
}

void JoinThread(VisHost& h) {
  if (h.run) {
    {
      std::lock_guard<std::mutex> hold(h.run->lock);
      h.run->stop = true;
    }
    h.run->wake.notify_all();
  }
  if (h.thread.joinable()) h.thread.join();
  delete h.run;
  h.run = nullptr;
  h.running.store(false);
}

}  // namespace

void StartVisPlugin() {
  VisHost& h = Host();
  JoinThread(h);
  FreePluginDelayLine();
  const std::string file(settings.visPluginFile,
                         strnlen(settings.visPluginFile, sizeof settings.visPluginFile));
  if (file.empty()) return;
  auto run = new VisRun;
  run->file = file;
  run->path = PluginLibraryPath(file);
  std::string why;
  const int loaded = LoadPluginLibrary(run->path, &run->library, &why);
  if (loaded != 0) {
    if (loaded == -2) TurnOff(run->file, run->path, 0, "", why);
    delete run;
    return;
  }
  // The look-up and every write of the host into the module run under the guard: a module
  // pointer that leads nowhere (or to too little memory) faults here, once.
  const uintptr_t parent = CurrentPluginFrontEnd().ParentWindow();
  const int index = settings.visPluginModule;
  VisModule* m = nullptr;
  int sc = 0, wc = 0;
  const int signal = CallPluginGuarded([&] {
    auto entry =
        reinterpret_cast<VisGetHeaderFunction>(FindSharedSymbol(run->library, VIS_ENTRY_NAME));
    VisHeader* header = entry ? entry() : nullptr;
    m = header && header->getModule ? header->getModule(index) : nullptr;
    if (!m) return;
    m->sampleRate = h.rate;
    m->channels = h.channels;
    m->parentWindow = parent;
    m->libraryInstance = run->library.handle;
    std::memset(m->spectrum, 0, sizeof m->spectrum);
    std::memset(m->waveform, 0, sizeof m->waveform);
    sc = std::clamp(m->spectrumChannels, 0, 2);
    wc = std::clamp(m->waveChannels, 0, 2);
  });
  if (signal != 0 || !m) {
    UnloadSharedLibrary(&run->library);
    if (signal != 0) TurnOff(run->file, run->path, signal, "while it was being loaded");
    delete run;
    return;
  }
  const int slots = OutputIsWavFile() ? 1 : h.delaySlots * 5 / 3;
  AllocatePluginDelayLine(slots, (sc + wc) * 576 + 4);
  run->module = m;
  h.run = run;
  h.spectrumChannels.store(sc);
  h.waveChannels.store(wc);
  h.running.store(true);
  h.thread = std::thread(ThreadBody, run, static_cast<int>(settings.visPluginPriority));
}

void StopVisPlugin() {
  JoinThread(Host());
}

void ToggleVisPlugin() {
  if (IsVisPluginRunning())
    StopVisPlugin();
  else
    StartVisPlugin();
}

bool IsVisPluginRunning() {
  return Host().running.load();
}

int VisPluginSpectrumChannels() {
  return Host().spectrumChannels.load();
}

int VisPluginWaveChannels() {
  return Host().waveChannels.load();
}

void SetPluginFormat(int rate, int channels, int delaySlots) {
  VisHost& h = Host();
  if (rate > 0) h.rate = rate;
  if (channels > 0) h.channels = channels;
  if (delaySlots > 0) h.delaySlots = delaySlots;
  if (!h.run) return;
  std::lock_guard<std::mutex> hold(h.run->lock);
  if (VisModule* m = h.run->module) {
    // The plug-in thread may read them meanwhile: each is written whole.
    std::atomic_ref<int>(m->sampleRate).store(h.rate, std::memory_order_relaxed);
    std::atomic_ref<int>(m->channels).store(h.channels, std::memory_order_relaxed);
  }
}

}  // namespace plovex
