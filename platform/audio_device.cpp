#include "platform/audio_device.h"

#include <algorithm>
#include <mutex>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace plovex {

namespace {

std::atomic<const AudioBackend*> g_backend{nullptr};

std::mutex g_idVolumeLock;
std::vector<std::pair<int, uint32_t>> g_idVolumes;

}  // namespace

void SetAudioBackend(const AudioBackend* backend) {
  g_backend.store(backend);
}

const AudioBackend& CurrentAudioBackend() {
  const AudioBackend* b = g_backend.load();
  return b ? *b : AlsaAudioBackend();
}

std::vector<AudioDeviceEntry> AudioDeviceEntries(int keep) {
  const AudioBackend& b = CurrentAudioBackend();
  std::vector<AudioDeviceEntry> entries;
  entries.push_back({-1, DEFAULT_OUTPUT_NAME});
  const int n = b.deviceCount();
  for (int i = 0; i < n; ++i) {
    if (b.deviceListed == nullptr || b.deviceListed(i) || i == keep)
      entries.push_back({i, b.deviceName(i)});
  }
  return entries;
}

int AudioDeviceCount() {
  return CurrentAudioBackend().deviceCount();
}

int AudioOpen(AudioDevice** out, int id, const AudioFormat& format) {
  *out = nullptr;
  const AudioBackend& b = CurrentAudioBackend();
  if (format.channels < 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16) ||
      format.rate <= 0) {
    return AUDIO_BAD_FORMAT;
  }
  const int r = b.open(out, id, format);
  if (r != AUDIO_OK) {
    *out = nullptr;
    return r;
  }
  const uint32_t v = AudioDeviceIdVolume(id);
  if (v != 0xFFFFFFFFu) b.setVolume(*out, v);
  return AUDIO_OK;
}

int AudioClose(AudioDevice* d) {
  return d ? d->backend->close(d) : AUDIO_INVALID_HANDLE;
}

int AudioPrepare(AudioDevice* d, AudioBuffer* buffer) {
  if (!d) return AUDIO_INVALID_HANDLE;
  buffer->flags.fetch_or(AUDIO_BUFFER_PREPARED);
  return AUDIO_OK;
}

int AudioUnprepare(AudioDevice* d, AudioBuffer* buffer) {
  if (!d) return AUDIO_INVALID_HANDLE;
  if (buffer->flags.load() & AUDIO_BUFFER_IN_QUEUE) return AUDIO_STILL_PLAYING;
  buffer->flags.fetch_and(~AUDIO_BUFFER_PREPARED);
  return AUDIO_OK;
}

int AudioWrite(AudioDevice* d, AudioBuffer* buffer) {
  return d ? d->backend->write(d, buffer) : AUDIO_INVALID_HANDLE;
}
int AudioReset(AudioDevice* d) {
  return d ? d->backend->reset(d) : AUDIO_INVALID_HANDLE;
}
int AudioPause(AudioDevice* d) {
  return d ? d->backend->pause(d) : AUDIO_INVALID_HANDLE;
}
int AudioRestart(AudioDevice* d) {
  return d ? d->backend->restart(d) : AUDIO_INVALID_HANDLE;
}
int AudioGetPosition(AudioDevice* d, AudioPosition* position) {
  return d ? d->backend->getPosition(d, position) : AUDIO_INVALID_HANDLE;
}
int AudioSetVolume(AudioDevice* d, uint32_t volume) {
  return d ? d->backend->setVolume(d, volume) : AUDIO_INVALID_HANDLE;
}
void AudioSetDoneNotify(AudioDevice* d, void (*notify)(void*), void* context) {
  if (d && d->backend->setDoneNotify) d->backend->setDoneNotify(d, notify, context);
}
int AudioUpdateBuffer(AudioDevice* d, AudioBuffer* buffer, uint32_t offset, const uint8_t* bytes,
                      uint32_t count) {
  if (!d) return AUDIO_INVALID_HANDLE;
  if (offset > buffer->length || count > buffer->length - offset) return AUDIO_ERROR;
  return d->backend->updateBuffer(d, buffer, offset, bytes, count);
}

int AudioSetDeviceIdVolume(int id, uint32_t volume) {
  std::lock_guard<std::mutex> lock(g_idVolumeLock);
  for (auto& e : g_idVolumes) {
    if (e.first == id) {
      e.second = volume;
      return AUDIO_OK;
    }
  }
  g_idVolumes.emplace_back(id, volume);
  return AUDIO_OK;
}

uint32_t AudioDeviceIdVolume(int id) {
  std::lock_guard<std::mutex> lock(g_idVolumeLock);
  for (const auto& e : g_idVolumes) {
    if (e.first == id) return e.second;
  }
  return 0xFFFFFFFFu;
}

namespace {

// v * g / 65535 truncated toward zero, as 64-bit arithmetic gives it, for a sample v of at most 16
// bits and a gain g of at most 65535: the product fits in 32 bits, and for a magnitude a below
// 2^31 floor(a / 65535) is (a + (a >> 16) + 1) >> 16 (checked for every sample and gain). No
// division, so the loops below run at memory speed on every 16-bit sample the device plays.
inline int32_t ScaleSample(int32_t v, uint32_t g) {
  const int32_t x = v * static_cast<int32_t>(g);
  const uint32_t sign = x < 0 ? ~0u : 0u;
  const uint32_t a = (static_cast<uint32_t>(x) ^ sign) - sign;
  const uint32_t q = (a + (a >> 16) + 1) >> 16;
  return static_cast<int32_t>((q ^ sign) - sign);
}

// Scales n 16-bit samples in place, sample i by gains[i % 2]; returns how many it did (the rest,
// fewer than 8, is left to ScaleSample). Eight samples at a time with the same arithmetic: the
// 32-bit product from its low and (unsigned, then corrected for a negative sample) high halves.
uint32_t ScaleSamples8(int16_t* s, uint32_t n, const uint32_t gains[2]) {
#ifdef __SSE2__
  const __m128i g = _mm_set_epi16(static_cast<int16_t>(gains[1]), static_cast<int16_t>(gains[0]),
                                  static_cast<int16_t>(gains[1]), static_cast<int16_t>(gains[0]),
                                  static_cast<int16_t>(gains[1]), static_cast<int16_t>(gains[0]),
                                  static_cast<int16_t>(gains[1]), static_cast<int16_t>(gains[0]));
  const __m128i one = _mm_set1_epi32(1);
  auto quotient = [&](__m128i x) {
    const __m128i sign = _mm_srai_epi32(x, 31);
    const __m128i a = _mm_sub_epi32(_mm_xor_si128(x, sign), sign);
    const __m128i q =
        _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(a, _mm_srli_epi32(a, 16)), one), 16);
    return _mm_sub_epi32(_mm_xor_si128(q, sign), sign);
  };
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i* p = reinterpret_cast<__m128i*>(s + i);
    const __m128i v = _mm_loadu_si128(p);
    const __m128i lo = _mm_mullo_epi16(v, g);
    const __m128i hi =
        _mm_sub_epi16(_mm_mulhi_epu16(v, g), _mm_and_si128(_mm_srai_epi16(v, 15), g));
    const __m128i x0 = quotient(_mm_unpacklo_epi16(lo, hi));
    const __m128i x1 = quotient(_mm_unpackhi_epi16(lo, hi));
    _mm_storeu_si128(p, _mm_packs_epi32(x0, x1));
  }
  return i;
#else
  (void)s;
  (void)n;
  (void)gains;
  return 0;
#endif
}

}  // namespace

void ApplyDeviceVolume(uint8_t* bytes, uint32_t count, const AudioFormat& format, uint32_t volume) {
  if (volume == 0xFFFFFFFFu) return;
  uint32_t gain[2] = {volume & 0xFFFF, volume >> 16};
  // A single channel plays on both speakers: it keeps the louder side's gain, so turning the
  // balance to one side never silences a mono track.
  if (format.channels == 1) gain[0] = std::max(gain[0], gain[1]);
  if (format.bits == 16) {
    const uint32_t frames = count / 2 / format.channels;
    int16_t* s = reinterpret_cast<int16_t*>(bytes);
    const uint32_t n = frames * format.channels;
    const uint32_t pair[2] = {gain[0], format.channels == 2 ? gain[1] : gain[0]};
    for (uint32_t i = ScaleSamples8(s, n, pair); i < n; ++i) {
      s[i] = static_cast<int16_t>(ScaleSample(s[i], pair[i % 2]));
    }
  } else {
    const uint32_t frames = count / format.channels;
    for (uint32_t i = 0; i < frames; ++i) {
      for (int c = 0; c < format.channels; ++c) {
        uint8_t& v = bytes[i * format.channels + c];
        v = static_cast<uint8_t>(128 + ScaleSample(static_cast<int32_t>(v) - 128, gain[c]));
      }
    }
  }
}

}  // namespace plovex
