/*
 * Plays queued audio buffers against a clock instead of hardware and offers this through a table
 * of backend functions. Device calls and a ticker thread lead to PlayBudget, which turns elapsed
 * time into bytes, takes them from the device's queue, applies the volume and reports them played.
 * One global mutex guards the devices, their queues, the statistics and the captured bytes. Under
 * the manual clock CatchUp does nothing, so bytes move only through SimAudioAdvance.
 */
#include "platform/audio_device_sim.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio_queue.h"

namespace plovex {

namespace {

struct SimDevice : AudioDevice {
  AudioFormat format;
  uint32_t bytesPerSecond = 0;
  AudioQueue queue;
  bool paused = false;
  uint32_t volume = 0xFFFFFFFFu;
  double carry = 0;      // fraction of a byte budget not yet played
  bool started = false;  // it has played something since it opened
  // The moment up to which real time has already been turned into played bytes.
  std::chrono::steady_clock::time_point last;
  std::thread ticker;
  bool closing = false;
  std::condition_variable wake;
};

struct SimGlobal {
  std::mutex lock;
  bool manual = true;
  // Nonzero makes SimOpen return this value before it looks at the id.
  int failOpen = 0;
  size_t captureLimit = 0;
  std::vector<uint8_t> captured;
  SimAudioStats stats;
  std::vector<SimDevice*> open;
  // Shared by all devices, which works because it is used only under the lock.
  std::vector<uint8_t> scratch;
};

SimGlobal& G() {
  static SimGlobal g;
  return g;
}

// The cast is unchecked, so d must have come from SimOpen.
SimDevice* Sim(AudioDevice* d) {
  return static_cast<SimDevice*>(d);
}

// Under the global lock: plays `budget` bytes' worth of time.
void PlayBudget(SimGlobal& g, SimDevice* s, double budgetBytes) {
  if (s->paused) return;
  budgetBytes += s->carry;
  const uint32_t frame = static_cast<uint32_t>(s->format.channels * s->format.bits / 8);
  // Only whole frames are played and the remainder is carried. With 16-bit stereo at 44100 Hz, 1
  // ms is 176.4 bytes: 176 are wanted now and about 0.4 is added to the next budget.
  uint64_t want = static_cast<uint64_t>(budgetBytes / frame) * frame;
  s->carry = budgetBytes - static_cast<double>(want);
  while (want > 0 && AudioQueueHasData(s->queue)) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(want, 65536));
    if (g.scratch.size() < chunk) g.scratch.resize(65536);
    const uint32_t got = AudioQueueTake(s->queue, g.scratch.data(), chunk);
    // Zero-length buffers can use up the queue without yielding a byte.
    if (got == 0) break;
    ApplyDeviceVolume(g.scratch.data(), got, s->format, s->volume);
    if (g.captured.size() < g.captureLimit) {
      const size_t n = std::min<size_t>(got, g.captureLimit - g.captured.size());
      g.captured.insert(g.captured.end(), g.scratch.data(), g.scratch.data() + n);
    }
    g.stats.playedBytes += got;
    want -= got;
  }
  // Time with nothing queued is silence: it moves no position and is not owed later.
  if (!AudioQueueHasData(s->queue)) {
    // What is left of want found no data. If 400 bytes were due and 100 were queued, 300 count as
    // starved; silence before the first sound does not count.
    if (s->started) g.stats.starvedBytes += want;
    s->carry = 0;
  }
  if (g.stats.playedBytes > 0) s->started = true;
  // There is no output delay here, so bytes taken count as played at once. This may run the done
  // notification while the global lock is held, so that callback must not call back into this
  // backend: the mutex is not recursive.
  AudioQueuePlayed(s->queue, s->queue.taken);
}

// Under the global lock: catches a real-time device up with the clock.
void CatchUp(SimGlobal& g, SimDevice* s) {
  if (g.manual) return;
  const auto now = std::chrono::steady_clock::now();
  const double sec = std::chrono::duration<double>(now - s->last).count();
  s->last = now;
  PlayBudget(g, s, sec * s->bytesPerSecond);
}

// Keeps buffers finishing in real time even when nobody calls the device. The wait releases the
// lock, so other calls get in between ticks.
void Ticker(SimDevice* s) {
  SimGlobal& g = G();
  std::unique_lock<std::mutex> lock(g.lock);
  while (!s->closing) {
    CatchUp(g, s);
    s->wake.wait_for(lock, std::chrono::milliseconds(10));
  }
}

int SimCount() {
  return 1;
}
std::string SimName(int id) {
  return id < 0 ? DEFAULT_OUTPUT_NAME : "Simulated output";
}

int SimOpen(AudioDevice** out, int id, const AudioFormat& format) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  if (g.failOpen != 0) return g.failOpen;
  // -1 is the default output and 0 the single simulated one.
  if (id < -1) return AUDIO_BAD_DEVICE_ID;
  if (id >= SimCount()) return AUDIO_BAD_DEVICE_ID;
  auto* s = new SimDevice;
  s->backend = &SimAudioBackend();
  s->id = id;
  s->format = format;
  s->bytesPerSecond = static_cast<uint32_t>(format.rate * format.channels * format.bits / 8);
  s->last = std::chrono::steady_clock::now();
  g.stats.opens++;
  g.stats.openDevices++;
  g.stats.format = format;
  g.stats.lastId = id;
  g.stats.playedBytes = 0;
  g.stats.volume = 0xFFFFFFFFu;
  g.stats.paused = false;
  g.open.push_back(s);
  // The new thread blocks on the global lock until this function returns.
  if (!g.manual) s->ticker = std::thread(Ticker, s);
  *out = s;
  return AUDIO_OK;
}

int SimClose(AudioDevice* d) {
  SimGlobal& g = G();
  SimDevice* s = Sim(d);
  {
    std::lock_guard<std::mutex> lock(g.lock);
    // Buffers whose time has passed leave the queue first. If any remain, the device stays open
    // and usable, and the caller has to reset it or let it finish.
    CatchUp(g, s);
    if (!AudioQueueEmpty(s->queue)) return AUDIO_STILL_PLAYING;
    s->closing = true;
    for (size_t i = 0; i < g.open.size(); ++i) {
      if (g.open[i] == s) {
        g.open.erase(g.open.begin() + static_cast<long>(i));
        break;
      }
    }
    g.stats.closes++;
    g.stats.openDevices--;
  }
  s->wake.notify_all();
  // Joined after the lock is released, because the ticker needs the lock to see closing and leave
  // its loop. The device can be deleted only once that thread has ended.
  if (s->ticker.joinable()) s->ticker.join();
  delete s;
  return AUDIO_OK;
}

int SimWrite(AudioDevice* d, AudioBuffer* buffer) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  SimDevice* s = Sim(d);
  // Spends the time already elapsed on the old queue contents, so that it is not charged to the
  // new buffer.
  CatchUp(g, s);
  const int r = AudioQueueAdd(s->queue, buffer);
  if (r == AUDIO_OK) g.stats.writes++;
  return r;
}

int SimReset(AudioDevice* d) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  SimDevice* s = Sim(d);
  // Marks the buffers done without running the done notification. Time since the last catch-up is
  // dropped, not played.
  AudioQueueReset(s->queue);
  s->carry = 0;
  s->last = std::chrono::steady_clock::now();
  g.stats.resets++;
  return AUDIO_OK;
}

int SimPause(AudioDevice* d) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  SimDevice* s = Sim(d);
  // Must come before paused is set, or the time played up to now would be lost.
  CatchUp(g, s);
  s->paused = true;
  g.stats.paused = true;
  return AUDIO_OK;
}

int SimRestart(AudioDevice* d) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  SimDevice* s = Sim(d);
  // The device is still paused here, so this moves last forward without playing and the pause is
  // not made up afterwards.
  CatchUp(g, s);
  s->paused = false;
  s->last = std::chrono::steady_clock::now();
  g.stats.paused = false;
  return AUDIO_OK;
}

int SimGetPosition(AudioDevice* d, AudioPosition* position) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  SimDevice* s = Sim(d);
  CatchUp(g, s);
  position->unit = AUDIO_TIME_BYTES;
  position->value = s->queue.played;
  return AUDIO_OK;
}

int SimSetVolume(AudioDevice* d, uint32_t volume) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  Sim(d)->volume = volume;
  g.stats.volume = volume;
  g.stats.volumeCalls++;
  return AUDIO_OK;
}

// Copies under the lock so the ticker cannot read the buffer halfway through the change. The
// caller must keep offset + count within the buffer.
int SimUpdateBuffer(AudioDevice*, AudioBuffer* buffer, uint32_t offset, const uint8_t* bytes,
                    uint32_t count) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  std::memcpy(buffer->data + offset, bytes, count);
  return AUDIO_OK;
}

void SimSetDoneNotify(AudioDevice* d, void (*notify)(void*), void* context) {
  SimDevice* a = Sim(d);
  std::lock_guard<std::mutex> lock(G().lock);
  a->queue.onDone = notify;
  a->queue.onDoneContext = context;
}

// The entries are positional and must follow the member order of AudioBackend.
const AudioBackend SIM_BACKEND = {
    "simulated",  SimCount,        SimName,          SimOpen,    SimClose,
    SimWrite,     SimReset,        SimPause,         SimRestart, SimGetPosition,
    SimSetVolume, SimUpdateBuffer, SimSetDoneNotify,
};

}  // namespace

const AudioBackend& SimAudioBackend() {
  return SIM_BACKEND;
}

void UseSimAudio(bool manualClock) {
  SimGlobal& g = G();
  {
    std::lock_guard<std::mutex> lock(g.lock);
    g.manual = manualClock;
    g.failOpen = 0;
    g.captureLimit = 0;
    g.captured.clear();
    // Devices still open will lower this count when they close, so it survives the reset of the
    // statistics.
    const int openDevices = g.stats.openDevices;
    g.stats = SimAudioStats{};
    g.stats.openDevices = openDevices;
  }
  SetAudioBackend(&SIM_BACKEND);
}

void SimAudioAdvance(int ms) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  // Paused devices ignore the step, and the time is not owed to them later.
  for (SimDevice* s : g.open) PlayBudget(g, s, ms / 1000.0 * s->bytesPerSecond);
}

void SimAudioFailOpen(int result) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  g.failOpen = result;
}

void SimAudioCapture(size_t limit) {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  g.captureLimit = limit;
  g.captured.clear();
}

SimAudioStats SimAudioGetStats() {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  return g.stats;
}

std::vector<uint8_t> SimAudioPlayed() {
  SimGlobal& g = G();
  std::lock_guard<std::mutex> lock(g.lock);
  // The copy is made under the lock, so the ticker can go on appending to the original.
  return g.captured;
}

}  // namespace plovex
