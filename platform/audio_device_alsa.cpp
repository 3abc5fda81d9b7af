// ALSA playback behind the device calls. Device -1 is ALSA's "default"; devices 0.. are the
// playback PCMs of ALSA's name hints. Each open device has one thread that moves queued bytes to
// the PCM (non-blocking writes) and turns the PCM's delay into the played position; every ALSA
// call on a handle is made under the device's lock, so no two threads touch a handle at once.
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

  std::mutex lock;
  std::condition_variable wake;
  AudioQueue queue;
  bool paused = false;
  bool closing = false;
  uint32_t volume = 0xFFFFFFFFu;
  uint64_t committedFrames = 0;  // frames handed to ALSA since the last reset
  std::vector<uint8_t> scratch;
  std::thread thread;
};

AlsaDevice* Alsa(AudioDevice* d) {
  return static_cast<AlsaDevice*>(d);
}

// Under the lock: how many frames of what was handed over have been heard.
uint64_t PlayedFrames(AlsaDevice* a) {
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(a->pcm, &delay) < 0 || delay < 0) delay = 0;
  const uint64_t d = static_cast<uint64_t>(delay);
  return a->committedFrames > d ? a->committedFrames - d : 0;
}

void Recover(AlsaDevice* a, int err) {
  if (err == -EPIPE || err == -ESTRPIPE || err == -EBADFD) {
    snd_pcm_prepare(a->pcm);
  } else {
    snd_pcm_recover(a->pcm, err, 1);
  }
}

// Under the lock: one pass of feeding the PCM. Returns true when more data waits to be written.
bool Feed(AlsaDevice* a) {
  if (a->paused) return false;
  bool more = false;
  for (int rounds = 0; rounds < 4 && AudioQueueHasData(a->queue); ++rounds) {
    snd_pcm_sframes_t avail = snd_pcm_avail_update(a->pcm);
    if (avail < 0) {
      Recover(a, static_cast<int>(avail));
      avail = snd_pcm_avail_update(a->pcm);
      if (avail < 0) break;
    }
    if (avail == 0) {
      more = true;
      break;
    }
    const uint32_t want = static_cast<uint32_t>(
        std::min<snd_pcm_sframes_t>(avail, a->scratch.size() / a->frameBytes));
    // Peek by taking into the scratch buffer; bytes ALSA does not accept stay "taken" but are
    // written on the next pass from the carried remainder.
    const uint32_t got = AudioQueueTake(a->queue, a->scratch.data(), want * a->frameBytes);
    const uint32_t frames = got / a->frameBytes;
    if (frames == 0) break;
    ApplyDeviceVolume(a->scratch.data(), frames * a->frameBytes, a->format, a->volume);
    uint32_t off = 0;
    int tries = 0;
    while (off < frames && tries < 50) {
      snd_pcm_sframes_t w =
          snd_pcm_writei(a->pcm, a->scratch.data() + off * a->frameBytes, frames - off);
      if (w == -EAGAIN) {
        // avail said there was room; give ALSA a moment rather than drop the samples.
        a->lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        a->lock.lock();
        if (a->closing) return false;
        ++tries;
        continue;
      }
      if (w < 0) {
        Recover(a, static_cast<int>(w));
        ++tries;
        continue;
      }
      off += static_cast<uint32_t>(w);
      a->committedFrames += static_cast<uint64_t>(w);
    }
    more = AudioQueueHasData(a->queue);
  }
  // A short tail below the start threshold would otherwise never start playing.
  if (!AudioQueueHasData(a->queue) && snd_pcm_state(a->pcm) == SND_PCM_STATE_PREPARED &&
      a->committedFrames > 0) {
    snd_pcm_start(a->pcm);
  }
  return more;
}

void DeviceThread(AlsaDevice* a) {
  std::unique_lock<std::mutex> lock(a->lock);
  while (!a->closing) {
    const bool more = Feed(a);
    if (a->closing) break;
    if (!a->paused) AudioQueuePlayed(a->queue, PlayedFrames(a) * a->frameBytes);
    const bool busy = more || !AudioQueueEmpty(a->queue);
    a->wake.wait_for(lock, std::chrono::milliseconds(busy ? 5 : 50));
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
  unsigned int bufferUs = 200000;
  unsigned int periodUs = 25000;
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
  std::lock_guard<std::mutex> lock(a->lock);
  snd_pcm_drop(a->pcm);
  snd_pcm_prepare(a->pcm);
  AudioQueueReset(a->queue);
  a->committedFrames = 0;
  // A reset device stays paused if it was paused, as the system device does.
  return AUDIO_OK;
}

int AlsaPause(AudioDevice* d) {
  AlsaDevice* a = Alsa(d);
  std::lock_guard<std::mutex> lock(a->lock);
  if (a->paused) return AUDIO_OK;
  // Remember what was heard before pausing: a device that cannot pause drops its queue.
  AudioQueuePlayed(a->queue, PlayedFrames(a) * a->frameBytes);
  a->paused = true;
  if (snd_pcm_state(a->pcm) == SND_PCM_STATE_RUNNING) {
    if (!a->canPause || snd_pcm_pause(a->pcm, 1) < 0) {
      const uint64_t heard = PlayedFrames(a);
      snd_pcm_drop(a->pcm);
      snd_pcm_prepare(a->pcm);
      a->committedFrames = heard;
    }
  }
  return AUDIO_OK;
}

int AlsaRestart(AudioDevice* d) {
  AlsaDevice* a = Alsa(d);
  {
    std::lock_guard<std::mutex> lock(a->lock);
    if (!a->paused) return AUDIO_OK;
    a->paused = false;
    if (snd_pcm_state(a->pcm) == SND_PCM_STATE_PAUSED) {
      if (snd_pcm_pause(a->pcm, 0) < 0) snd_pcm_prepare(a->pcm);
    }
  }
  a->wake.notify_all();
  return AUDIO_OK;
}

int AlsaGetPosition(AudioDevice* d, AudioPosition* position) {
  AlsaDevice* a = Alsa(d);
  std::lock_guard<std::mutex> lock(a->lock);
  if (!a->paused) AudioQueuePlayed(a->queue, PlayedFrames(a) * a->frameBytes);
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

const AudioBackend ALSA_BACKEND = {
    "alsa",    AlsaCount, AlsaName,    AlsaOpen,        AlsaClose,     AlsaWrite,
    AlsaReset, AlsaPause, AlsaRestart, AlsaGetPosition, AlsaSetVolume, AlsaUpdateBuffer,
};

}  // namespace

const AudioBackend& AlsaAudioBackend() {
  return ALSA_BACKEND;
}

}  // namespace plovex
