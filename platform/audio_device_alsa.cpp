// ALSA playback behind the device calls. Device -1 is ALSA's "default"; devices 0.. are the
// playback PCMs of ALSA's name hints. Each open device has one thread that moves queued bytes to
// the PCM one period at a time (it sleeps in poll on the PCM's descriptors until the PCM has room
// for a period, then writes without blocking) and turns the PCM's delay into the played position.
// Only that thread calls ALSA on the handle between open and close: the other calls change the
// shared queue and requests under the device's lock, wake the thread through an eventfd when it
// must act (a reset, a pause, close, or a buffer while it has run dry), and it carries them out.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio_device.h"
#include "platform/audio_queue.h"
#include "platform/threads.h"

namespace plovex {

namespace {

// ALSA reports every failed lookup on standard error; the player reports failures itself.
void QuietErrors(const char*, int, const char*, int, const char*, ...) {}

void Quiet() {
  static const bool once = [] {
    snd_lib_error_set_handler(QuietErrors);
    return true;
  }();
  (void)once;
}

std::vector<AlsaOutput> PlaybackHints() {
  Quiet();
  std::vector<AlsaHint> found;
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return {};
  for (void** h = hints; *h; ++h) {
    char* name = snd_device_name_get_hint(*h, "NAME");
    char* desc = snd_device_name_get_hint(*h, "DESC");
    char* ioid = snd_device_name_get_hint(*h, "IOID");
    if (name) found.push_back({name, desc ? desc : "", ioid ? ioid : ""});
    free(name);
    free(desc);
    free(ioid);
  }
  snd_device_name_free_hint(hints);
  return AlsaOutputsFromHints(found);
}

int MapOpenError(int err) {
  switch (-err) {
    case EBUSY:
    case EAGAIN:
      return AUDIO_ALLOCATED;
    case ENOMEM:
      return AUDIO_NO_MEMORY;
    default:
      return AUDIO_NO_DRIVER;
  }
}

// The longest the device thread waits on a PCM that has stopped asking for data before it tries
// the PCM again (a safety net: a working PCM wakes it every period, and requests wake it at once).
constexpr int PCM_STUCK_MS = 1000;

struct AlsaDevice : AudioDevice {
  snd_pcm_t* pcm = nullptr;
  AudioFormat format;
  uint32_t frameBytes = 4;
  bool canPause = false;
  snd_pcm_uframes_t periodFrames = 1024;
  int periodMs = 100;

  // Shared with the calling threads, under the lock. Only the device thread calls ALSA on the
  // handle (from open to close), so a write never meets another call on it.
  std::mutex lock;
  AudioQueue queue;
  bool paused = false;     // what the callers asked for
  bool pcmPaused = false;  // what the device thread has done
  bool resetPending = false;
  bool closing = false;
  uint32_t volume = 0xFFFFFFFFu;
  // The device thread sleeps in poll on the PCM's descriptors and wakeFd (an eventfd): `sleeping`
  // says a request must write wakeFd, `wantsData` that a new buffer must too (the thread has
  // nothing left to write). While it writes, neither is set and nobody wakes it.
  int wakeFd = -1;
  bool sleeping = false;
  bool wantsData = false;
  // The played position between the device thread's measurements (it measures once per period):
  // from `clockBytes` heard at `clockAt` the position moves on at the true rate while the PCM
  // runs, up to `clockLimit` (the data handed to the PCM); `reported` keeps it from going back.
  bool clockRunning = false;
  uint64_t clockBytes = 0;
  uint64_t clockLimit = 0;
  std::chrono::steady_clock::time_point clockAt;
  uint64_t reported = 0;

  // The device thread's own.
  std::vector<pollfd> pollFds;   // the PCM's descriptors, then wakeFd
  uint64_t committedFrames = 0;  // frames handed to ALSA since the last reset
  // Silence written after the data ran out, so the device plays out the last partial period (some
  // servers hold it back until more comes), and the real frames written after that silence.
  uint64_t padFrames = 0;
  uint64_t framesAfterPad = 0;
  std::vector<uint8_t> scratch;  // frames taken from the queue and not yet all written
  std::vector<uint8_t> silence;  // one period of it
  uint32_t pendingFrames = 0;
  uint32_t pendingOff = 0;
  std::thread thread;
};

AlsaDevice* Alsa(AudioDevice* d) {
  return static_cast<AlsaDevice*>(d);
}

// Under the lock: ends the device thread's sleep (once; the eventfd stays readable until the
// thread reads it, so a wake written before it reaches poll is not lost).
void WakeDevice(AlsaDevice* a) {
  if (!a->sleeping) return;
  a->sleeping = false;
  a->wantsData = false;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(a->wakeFd, &one, sizeof one);
}

// Under the lock: the position the callers see, moved on from the last measurement at the rate.
uint64_t PositionNow(AlsaDevice* a) {
  uint64_t at = a->queue.played;
  if (a->clockRunning) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - a->clockAt)
                        .count();
    const uint64_t frames =
        static_cast<uint64_t>(std::max<int64_t>(ns, 0)) * a->format.rate / 1000000000u;
    at = std::max(at, std::min(a->clockBytes + frames * a->frameBytes, a->clockLimit));
  }
  a->reported = std::max(a->reported, at);
  return a->reported;
}

// Device thread: how many frames of what was handed over have been heard.
uint64_t PlayedFrames(AlsaDevice* a) {
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(a->pcm, &delay) < 0 || delay < 0) delay = 0;
  uint64_t d = static_cast<uint64_t>(delay);
  if (a->padFrames > 0) {
    // The silence still queued lies between the data before it and framesAfterPad.
    const uint64_t padQueued =
        d > a->framesAfterPad ? std::min(a->padFrames, d - a->framesAfterPad) : 0;
    if (padQueued == 0) a->padFrames = a->framesAfterPad = 0;
    d -= padQueued;
  }
  return a->committedFrames > d ? a->committedFrames - d : 0;
}

// Device thread, under the lock: measures the position, reports finished buffers and restarts
// the callers' clock from the measurement.
void MeasurePosition(AlsaDevice* a) {
  const uint64_t before = a->queue.played;
  AudioQueuePlayed(a->queue, PlayedFrames(a) * a->frameBytes);
  // Only a PCM seen to move is taken to go on moving (a server may take a while to start).
  a->clockRunning = a->queue.played > before && snd_pcm_state(a->pcm) == SND_PCM_STATE_RUNNING;
  a->clockBytes = a->queue.played;
  a->clockLimit = std::min<uint64_t>(a->committedFrames * a->frameBytes, a->queue.taken);
  a->clockAt = std::chrono::steady_clock::now();
}

// Device thread: sleeps with the lock released until wakeFd is written, until the PCM has room
// for pcmFrames (0: the PCM is not waited on) or for at most timeoutMs (-1: no limit). Returns the
// PCM's events. A PCM that has the room already is not polled (as snd_pcm_wait does): a plug-in's
// descriptors need not report room that is there already.
unsigned short WaitForWork(AlsaDevice* a, std::unique_lock<std::mutex>& lock,
                           snd_pcm_uframes_t pcmFrames, bool wantsData, int timeoutMs) {
  const bool withPcm = pcmFrames > 0;
  a->sleeping = true;
  a->wantsData = wantsData;
  lock.unlock();
  unsigned short events = 0;
  const snd_pcm_sframes_t avail = withPcm ? snd_pcm_avail_update(a->pcm) : 0;
  if (withPcm && (avail < 0 || static_cast<snd_pcm_uframes_t>(avail) >= pcmFrames)) {
    events = avail < 0 ? POLLERR : POLLOUT;
  } else {
    const size_t pcmCount = a->pollFds.size() - 1;
    pollfd* fds = withPcm ? a->pollFds.data() : &a->pollFds.back();
    const nfds_t count = static_cast<nfds_t>(withPcm ? a->pollFds.size() : 1);
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
    const int n = poll(fds, count, timeoutMs);
    if (n > 0 && a->pollFds.back().revents != 0) {
      uint64_t value = 0;
      [[maybe_unused]] const ssize_t r = read(a->wakeFd, &value, sizeof value);
    }
    if (withPcm && n > 0) {
      snd_pcm_poll_descriptors_revents(a->pcm, a->pollFds.data(), static_cast<unsigned>(pcmCount),
                                       &events);
    }
    if (withPcm && n == 0) events = POLLOUT;  // the safety net: try the PCM again
  }
  lock.lock();
  a->sleeping = false;
  a->wantsData = false;
  return events;
}

// Device thread, not under the lock: one period of silence after the last data.
void WritePad(AlsaDevice* a) {
  const snd_pcm_sframes_t w = snd_pcm_writei(a->pcm, a->silence.data(), a->periodFrames);
  if (w > 0) a->padFrames += static_cast<uint64_t>(w);
}

// Device thread, under the lock: carries out a reset and a change of the pause state.
void ApplyRequests(AlsaDevice* a) {
  if (a->resetPending) {
    snd_pcm_drop(a->pcm);
    snd_pcm_prepare(a->pcm);
    a->committedFrames = 0;
    a->padFrames = a->framesAfterPad = 0;
    a->pendingFrames = a->pendingOff = 0;
    a->pcmPaused = false;
    a->resetPending = false;
  }
  if (a->paused && !a->pcmPaused) {
    AudioQueuePlayed(a->queue, PlayedFrames(a) * a->frameBytes);
    if (snd_pcm_state(a->pcm) == SND_PCM_STATE_RUNNING &&
        (!a->canPause || snd_pcm_pause(a->pcm, 1) < 0)) {
      // A device that cannot pause drops what it holds; those frames count as heard.
      const uint64_t heard = PlayedFrames(a);
      snd_pcm_drop(a->pcm);
      snd_pcm_prepare(a->pcm);
      a->committedFrames = heard;
    }
    a->pcmPaused = true;
    a->clockRunning = false;
  } else if (!a->paused && a->pcmPaused) {
    if (snd_pcm_state(a->pcm) == SND_PCM_STATE_PAUSED && snd_pcm_pause(a->pcm, 0) < 0) {
      snd_pcm_prepare(a->pcm);
    }
    a->pcmPaused = false;
  }
}

// Device thread, under the lock, with data taken but none left in the queue: how long until the
// oldest buffer has been heard, so it is reported done then (at most a period; -1: no buffer).
int MsUntilNextDone(AlsaDevice* a) {
  const AudioBuffer* head = a->queue.head;
  if (!head) return -1;
  if (head->deviceEnd == UINT64_MAX || head->deviceEnd <= a->queue.played) return a->periodMs;
  const uint64_t bytes = head->deviceEnd - a->queue.played;
  const uint64_t ms = bytes * 1000 / (static_cast<uint64_t>(a->format.rate) * a->frameBytes);
  return static_cast<int>(std::clamp<uint64_t>(ms + 5, 10, static_cast<uint64_t>(a->periodMs)));
}

// Moves queued bytes to the PCM a period at a time: each pass takes a period from the queue
// (or what there is), waits until the PCM has room for it, writes it, and measures the position,
// so a running device wakes the thread once per period and the callers never do.
void DeviceThread(AlsaDevice* a) {
  SetCurrentThreadName("plovex-device");
  std::unique_lock<std::mutex> lock(a->lock);
  while (!a->closing) {
    ApplyRequests(a);
    if (a->pcmPaused) {
      WaitForWork(a, lock, 0, false, -1);  // until a restart, a reset or close
      continue;
    }
    if (a->pendingFrames == 0) {
      const uint32_t frames =
          AudioQueueTake(a->queue, a->scratch.data(),
                         static_cast<uint32_t>(a->periodFrames) * a->frameBytes) /
          a->frameBytes;
      if (frames > 0) {
        ApplyDeviceVolume(a->scratch.data(), frames * a->frameBytes, a->format, a->volume);
        a->pendingFrames = frames;
        a->pendingOff = 0;
      }
    }
    if (a->pendingFrames > 0) {
      // Waiting on the PCM's own descriptors lets plug-ins (PulseAudio's) move their pointers.
      const snd_pcm_uframes_t need =
          std::min<snd_pcm_uframes_t>(a->pendingFrames - a->pendingOff, a->periodFrames);
      const unsigned short events = WaitForWork(a, lock, need, false, PCM_STUCK_MS);
      if (a->closing || a->resetPending || a->paused != a->pcmPaused) continue;
      if (!(events & (POLLOUT | POLLERR))) continue;
      const uint32_t off = a->pendingOff;
      const uint32_t left = a->pendingFrames - off;
      lock.unlock();
      snd_pcm_sframes_t w = snd_pcm_writei(a->pcm, a->scratch.data() + off * a->frameBytes, left);
      const bool refused = w == -EAGAIN;
      if (w < 0) {
        if (!refused) snd_pcm_recover(a->pcm, static_cast<int>(w), 1);
        w = 0;
      }
      lock.lock();
      if (refused && !a->closing && !a->resetPending && a->paused == a->pcmPaused) {
        // The PCM said it had room and then took nothing (a plug-in whose descriptors and
        // pointer disagree): a short sleep keeps that from becoming a busy loop.
        WaitForWork(a, lock, 0, false, std::max(5, a->periodMs / 4));
      }
      if (a->resetPending) {
        a->pendingFrames = 0;  // frames written across a reset belong to the time before it
      } else if (w > 0) {
        a->committedFrames += static_cast<uint64_t>(w);
        if (a->padFrames > 0) a->framesAfterPad += static_cast<uint64_t>(w);
        a->pendingOff += static_cast<uint32_t>(w);
        if (a->pendingOff >= a->pendingFrames) a->pendingFrames = 0;
      }
    } else {
      // A short tail below the start threshold would otherwise never start playing.
      if (snd_pcm_state(a->pcm) == SND_PCM_STATE_PREPARED && a->committedFrames > 0) {
        snd_pcm_start(a->pcm);
      }
      // Data ran out with frames still held: push them out with a period of silence.
      if (!AudioQueueEmpty(a->queue) && a->padFrames == 0 && PlayedFrames(a) < a->committedFrames &&
          !a->resetPending) {
        lock.unlock();
        WritePad(a);
        lock.lock();
        if (a->resetPending) a->padFrames = 0;
      }
      if (!a->resetPending && !a->paused) MeasurePosition(a);
      // Until a buffer comes, or the oldest one still queued has been heard.
      if (!a->closing && !a->resetPending && a->paused == a->pcmPaused &&
          !AudioQueueHasData(a->queue)) {
        WaitForWork(a, lock, 0, true, MsUntilNextDone(a));
      }
      continue;
    }
    if (!a->resetPending && !a->paused) MeasurePosition(a);
  }
}

int AlsaCount() {
  return static_cast<int>(PlaybackHints().size());
}

bool AlsaListed(int id) {
  const auto hints = PlaybackHints();
  return id >= 0 && id < static_cast<int>(hints.size()) && hints[id].listed;
}

std::string AlsaName(int id) {
  if (id < 0) return DEFAULT_OUTPUT_NAME;
  const auto hints = PlaybackHints();
  if (id >= static_cast<int>(hints.size())) return std::string();
  return hints[id].description;
}

int SetupHw(AlsaDevice* a) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  if (snd_pcm_hw_params_any(a->pcm, hw) < 0) return AUDIO_BAD_FORMAT;
  snd_pcm_hw_params_set_rate_resample(a->pcm, hw, 1);
  if (snd_pcm_hw_params_set_access(a->pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0)
    return AUDIO_BAD_FORMAT;
  const snd_pcm_format_t fmt = a->format.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  if (snd_pcm_hw_params_set_format(a->pcm, hw, fmt) < 0) return AUDIO_BAD_FORMAT;
  if (snd_pcm_hw_params_set_channels(a->pcm, hw, a->format.channels) < 0) return AUDIO_BAD_FORMAT;
  if (snd_pcm_hw_params_set_rate(a->pcm, hw, a->format.rate, 0) < 0) return AUDIO_BAD_FORMAT;
  // Two periods of 100 ms: the thread (and a sound server behind the PCM) wakes ten times a
  // second rather than forty, and a change of volume is still heard within 0.2 s.
  unsigned int bufferUs = 200000;
  unsigned int periodUs = 100000;
  snd_pcm_hw_params_set_buffer_time_near(a->pcm, hw, &bufferUs, nullptr);
  snd_pcm_hw_params_set_period_time_near(a->pcm, hw, &periodUs, nullptr);
  if (snd_pcm_hw_params(a->pcm, hw) < 0) return AUDIO_BAD_FORMAT;
  a->canPause = snd_pcm_hw_params_can_pause(hw) == 1;
  snd_pcm_uframes_t period = 0;
  snd_pcm_uframes_t buffer = 0;
  snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  if (period == 0) period = 1024;
  a->periodFrames = period;
  a->periodMs = std::max(1, static_cast<int>(period * 1000 / a->format.rate));

  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(a->pcm, sw) == 0) {
    snd_pcm_sw_params_set_start_threshold(a->pcm, sw, period);
    snd_pcm_sw_params_set_avail_min(a->pcm, sw, period);
    snd_pcm_sw_params(a->pcm, sw);
  }
  const size_t scratchFrames = std::max<snd_pcm_uframes_t>(buffer, period);
  a->scratch.assign(std::min<size_t>(scratchFrames, 16384) * a->frameBytes, 0);
  a->silence.assign(period * a->frameBytes, a->format.bits == 8 ? 0x80 : 0);
  const int count = snd_pcm_poll_descriptors_count(a->pcm);
  if (count <= 0) return AUDIO_ERROR;
  a->pollFds.assign(static_cast<size_t>(count) + 1, pollfd{});
  if (snd_pcm_poll_descriptors(a->pcm, a->pollFds.data(), static_cast<unsigned>(count)) != count)
    return AUDIO_ERROR;
  a->pollFds.back().fd = a->wakeFd;
  a->pollFds.back().events = POLLIN;
  return AUDIO_OK;
}

int AlsaOpen(AudioDevice** out, int id, const AudioFormat& format) {
  std::string pcmName = "default";
  if (id >= 0) {
    const auto hints = PlaybackHints();
    if (id >= static_cast<int>(hints.size())) return AUDIO_BAD_DEVICE_ID;
    pcmName = hints[id].name;
  } else if (id != -1) {
    return AUDIO_BAD_DEVICE_ID;
  }
  Quiet();
  auto* a = new (std::nothrow) AlsaDevice;
  if (!a) return AUDIO_NO_MEMORY;
  a->format = format;
  a->frameBytes = static_cast<uint32_t>(format.channels * format.bits / 8);
  a->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (a->wakeFd < 0) {
    delete a;
    return AUDIO_NO_MEMORY;
  }
  int err = snd_pcm_open(&a->pcm, pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    close(a->wakeFd);
    delete a;
    return MapOpenError(err);
  }
  const int r = SetupHw(a);
  if (r != AUDIO_OK) {
    snd_pcm_close(a->pcm);
    close(a->wakeFd);
    delete a;
    return r;
  }
  a->id = id;
  a->backend = &AlsaAudioBackend();
  a->thread = std::thread(DeviceThread, a);
  *out = a;
  return AUDIO_OK;
}

int AlsaClose(AudioDevice* d) {
  AlsaDevice* a = Alsa(d);
  {
    std::lock_guard<std::mutex> lock(a->lock);
    if (!AudioQueueEmpty(a->queue)) return AUDIO_STILL_PLAYING;
    a->closing = true;
    WakeDevice(a);
  }
  a->thread.join();
  snd_pcm_drop(a->pcm);
  snd_pcm_close(a->pcm);
  close(a->wakeFd);
  delete a;
  return AUDIO_OK;
}

int AlsaWrite(AudioDevice* d, AudioBuffer* buffer) {
  AlsaDevice* a = Alsa(d);
  int r;
  {
    std::lock_guard<std::mutex> lock(a->lock);
    r = AudioQueueAdd(a->queue, buffer);
    if (a->wantsData) WakeDevice(a);
  }
  return r;
}

int AlsaReset(AudioDevice* d) {
  AlsaDevice* a = Alsa(d);
  {
    std::lock_guard<std::mutex> lock(a->lock);
    // Every buffer comes back now; the device thread drops what ALSA still holds.
    AudioQueueReset(a->queue);
    a->resetPending = true;
    a->clockRunning = false;
    a->reported = 0;
    WakeDevice(a);
  }
  return AUDIO_OK;
}

int AlsaPause(AudioDevice* d) {
  AlsaDevice* a = Alsa(d);
  {
    std::lock_guard<std::mutex> lock(a->lock);
    // The clock stops where it stands now, not where the device thread next measures it.
    PositionNow(a);
    a->clockRunning = false;
    a->paused = true;
    WakeDevice(a);
  }
  return AUDIO_OK;
}

int AlsaRestart(AudioDevice* d) {
  AlsaDevice* a = Alsa(d);
  {
    std::lock_guard<std::mutex> lock(a->lock);
    a->paused = false;
    WakeDevice(a);
  }
  return AUDIO_OK;
}

int AlsaGetPosition(AudioDevice* d, AudioPosition* position) {
  AlsaDevice* a = Alsa(d);
  std::lock_guard<std::mutex> lock(a->lock);
  position->unit = AUDIO_TIME_BYTES;
  position->value = PositionNow(a);
  return AUDIO_OK;
}

int AlsaSetVolume(AudioDevice* d, uint32_t volume) {
  AlsaDevice* a = Alsa(d);
  std::lock_guard<std::mutex> lock(a->lock);
  a->volume = volume;
  return AUDIO_OK;
}

int AlsaUpdateBuffer(AudioDevice* d, AudioBuffer* buffer, uint32_t offset, const uint8_t* bytes,
                     uint32_t count) {
  AlsaDevice* a = Alsa(d);
  std::lock_guard<std::mutex> lock(a->lock);
  std::memcpy(buffer->data + offset, bytes, count);
  return AUDIO_OK;
}

void AlsaSetDoneNotify(AudioDevice* d, void (*notify)(void*), void* context) {
  AlsaDevice* a = Alsa(d);
  std::lock_guard<std::mutex> lock(a->lock);
  a->queue.onDone = notify;
  a->queue.onDoneContext = context;
}

const AudioBackend ALSA_BACKEND = {
    "alsa",        AlsaCount,        AlsaName,          AlsaOpen,    AlsaClose,
    AlsaWrite,     AlsaReset,        AlsaPause,         AlsaRestart, AlsaGetPosition,
    AlsaSetVolume, AlsaUpdateBuffer, AlsaSetDoneNotify, AlsaListed,
};

}  // namespace

bool AlsaOutputListed(std::string_view pcmName) {
  // A card's own outputs name their card; the sound servers take the name of their server. The
  // rest are ALSA's internal plug-ins (null, rate converters, up- and downmixers...).
  if (pcmName.find("CARD=") != std::string_view::npos) return true;
  const std::string_view base = pcmName.substr(0, pcmName.find(':'));
  for (std::string_view server : ALSA_SOUND_SERVERS) {
    if (base == server) return true;
  }
  return false;
}

std::vector<AlsaOutput> AlsaOutputsFromHints(const std::vector<AlsaHint>& hints) {
  std::vector<AlsaOutput> out;
  for (const AlsaHint& h : hints) {
    const bool playback = h.ioid.empty() || h.ioid == "Output";
    if (!playback || h.name.empty() || h.name == "default") continue;
    AlsaOutput e;
    e.name = h.name;
    std::string d = h.description.empty() ? h.name : h.description;
    // Descriptions come in lines ("card, device\nwhat it is"); the list shows one line.
    for (char& c : d) {
      if (c == '\n') c = ' ';
    }
    while (!d.empty() && d.back() == ' ') d.pop_back();
    e.description = d.empty() ? e.name : d;
    e.listed = AlsaOutputListed(e.name);
    out.push_back(std::move(e));
  }
  return out;
}

const AudioBackend& AlsaAudioBackend() {
  return ALSA_BACKEND;
}

int AlsaDeviceIndex(const std::string& pcmName) {
  const auto hints = PlaybackHints();
  for (size_t i = 0; i < hints.size(); ++i) {
    if (hints[i].name == pcmName) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace plovex
