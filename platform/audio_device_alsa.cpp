// ALSA playback behind the device calls. Device -1 is ALSA's "default"; devices 0.. are the
// playback PCMs of ALSA's name hints. Each open device has one thread that moves queued bytes to
// the PCM one period at a time (a bounded wait on the PCM, then a non-blocking write) and turns
// the PCM's delay into the played position. Only that thread calls ALSA on the handle between open
// and close: the other calls change the shared queue and requests under the device's lock and the
// thread carries them out.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio_device.h"
#include "platform/audio_queue.h"
#include "platform/threads.h"

namespace plovex {

namespace {

struct HintEntry {
  std::string name;
  std::string description;
};

// ALSA reports every failed lookup on standard error; the player reports failures itself.
void QuietErrors(const char*, int, const char*, int, const char*, ...) {}

void Quiet() {
  static const bool once = [] {
    snd_lib_error_set_handler(QuietErrors);
    return true;
  }();
  (void)once;
}

std::vector<HintEntry> PlaybackHints() {
  Quiet();
  std::vector<HintEntry> out;
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return out;
  for (void** h = hints; *h; ++h) {
    char* name = snd_device_name_get_hint(*h, "NAME");
    char* desc = snd_device_name_get_hint(*h, "DESC");
    char* ioid = snd_device_name_get_hint(*h, "IOID");
    const bool playback = !ioid || std::strcmp(ioid, "Output") == 0;
    if (name && playback && std::strcmp(name, "default") != 0) {
      HintEntry e;
      e.name = name;
      std::string d = desc ? desc : name;
      // Descriptions come in lines ("card, device\nwhat it is"); the list shows one line.
      for (char& c : d) {
        if (c == '\n') c = ' ';
      }
      while (!d.empty() && d.back() == ' ') d.pop_back();
      e.description = d.empty() ? e.name : d;
      out.push_back(std::move(e));
    }
    free(name);
    free(desc);
    free(ioid);
  }
  snd_device_name_free_hint(hints);
  return out;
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

struct AlsaDevice : AudioDevice {
  snd_pcm_t* pcm = nullptr;
  AudioFormat format;
  uint32_t frameBytes = 4;
  bool canPause = false;
  snd_pcm_uframes_t periodFrames = 1024;

  // Shared with the calling threads, under the lock. Only the device thread calls ALSA on the
  // handle (from open to close), so a blocking write never meets another call on it.
  std::mutex lock;
  std::condition_variable wake;
  AudioQueue queue;
  bool paused = false;     // what the callers asked for
  bool pcmPaused = false;  // what the device thread has done
  bool resetPending = false;
  bool closing = false;
  uint32_t volume = 0xFFFFFFFFu;

  // The device thread's own.
  uint64_t committedFrames = 0;  // frames handed to ALSA since the last reset
  // Silence written after the data ran out, so the device plays out the last partial period (some
  // servers hold it back until more comes), and the real frames written after that silence.
  uint64_t padFrames = 0;
  uint64_t framesAfterPad = 0;
  std::vector<uint8_t> scratch;  // frames taken from the queue and not yet all written
  uint32_t pendingFrames = 0;
  uint32_t pendingOff = 0;
  std::thread thread;
};

AlsaDevice* Alsa(AudioDevice* d) {
  return static_cast<AlsaDevice*>(d);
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

// Device thread, not under the lock: one period of silence after the last data.
void WritePad(AlsaDevice* a, std::vector<uint8_t>& silence) {
  const snd_pcm_sframes_t w = snd_pcm_writei(a->pcm, silence.data(), a->periodFrames);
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
  } else if (!a->paused && a->pcmPaused) {
    if (snd_pcm_state(a->pcm) == SND_PCM_STATE_PAUSED && snd_pcm_pause(a->pcm, 0) < 0) {
      snd_pcm_prepare(a->pcm);
    }
    a->pcmPaused = false;
  }
}

void DeviceThread(AlsaDevice* a) {
  SetCurrentThreadName("plovex-device");
  std::unique_lock<std::mutex> lock(a->lock);
  while (!a->closing) {
    ApplyRequests(a);
    if (a->pcmPaused) {
      a->wake.wait_for(lock, std::chrono::milliseconds(50));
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
      const uint32_t off = a->pendingOff;
      const uint32_t left = a->pendingFrames - off;
      lock.unlock();
      // Waiting on the PCM's own descriptors lets plug-ins (PulseAudio's) move their pointers;
      // the bounded wait and the non-blocking write keep a stuck device from holding up close.
      snd_pcm_wait(a->pcm, 50);
      snd_pcm_sframes_t w = snd_pcm_writei(a->pcm, a->scratch.data() + off * a->frameBytes, left);
      if (w < 0 && w != -EAGAIN) {
        snd_pcm_recover(a->pcm, static_cast<int>(w), 1);
        w = 0;
      }
      lock.lock();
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
        std::vector<uint8_t> silence(a->periodFrames * a->frameBytes,
                                     a->format.bits == 8 ? 0x80 : 0);
        lock.unlock();
        WritePad(a, silence);
        lock.lock();
        if (a->resetPending) a->padFrames = 0;
      }
      a->wake.wait_for(lock, std::chrono::milliseconds(AudioQueueEmpty(a->queue) ? 50 : 5));
    }
    if (!a->resetPending && !a->paused) {
      AudioQueuePlayed(a->queue, PlayedFrames(a) * a->frameBytes);
    }
  }
}

int AlsaCount() {
  return static_cast<int>(PlaybackHints().size());
}

std::string AlsaName(int id) {
  if (id < 0) return "Wave Mapper (default)";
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

  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(a->pcm, sw) == 0) {
    snd_pcm_sw_params_set_start_threshold(a->pcm, sw, period);
    snd_pcm_sw_params_set_avail_min(a->pcm, sw, period);
    snd_pcm_sw_params(a->pcm, sw);
  }
  const size_t scratchFrames = std::max<snd_pcm_uframes_t>(buffer, period);
  a->scratch.assign(std::min<size_t>(scratchFrames, 16384) * a->frameBytes, 0);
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
  int err = snd_pcm_open(&a->pcm, pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    delete a;
    return MapOpenError(err);
  }
  const int r = SetupHw(a);
  if (r != AUDIO_OK) {
    snd_pcm_close(a->pcm);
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
  }
  a->wake.notify_all();
  a->thread.join();
  snd_pcm_drop(a->pcm);
  snd_pcm_close(a->pcm);
  delete a;
  return AUDIO_OK;
}

int AlsaWrite(AudioDevice* d, AudioBuffer* buffer) {
  AlsaDevice* a = Alsa(d);
  int r;
  {
    std::lock_guard<std::mutex> lock(a->lock);
    r = AudioQueueAdd(a->queue, buffer);
  }
  a->wake.notify_all();
  return r;
}

int AlsaReset(AudioDevice* d) {
  AlsaDevice* a = Alsa(d);
  {
    std::lock_guard<std::mutex> lock(a->lock);
    // Every buffer comes back now; the device thread drops what ALSA still holds.
    AudioQueueReset(a->queue);
    a->resetPending = true;
  }
  a->wake.notify_all();
  return AUDIO_OK;
}

int AlsaPause(AudioDevice* d) {
  AlsaDevice* a = Alsa(d);
  {
    std::lock_guard<std::mutex> lock(a->lock);
    a->paused = true;
  }
  a->wake.notify_all();
  return AUDIO_OK;
}

int AlsaRestart(AudioDevice* d) {
  AlsaDevice* a = Alsa(d);
  {
    std::lock_guard<std::mutex> lock(a->lock);
    a->paused = false;
  }
  a->wake.notify_all();
  return AUDIO_OK;
}

int AlsaGetPosition(AudioDevice* d, AudioPosition* position) {
  AlsaDevice* a = Alsa(d);
  std::lock_guard<std::mutex> lock(a->lock);
  position->unit = AUDIO_TIME_BYTES;
  position->value = a->queue.played;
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
    AlsaSetVolume, AlsaUpdateBuffer, AlsaSetDoneNotify,
};

}  // namespace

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
