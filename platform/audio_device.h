// The waveform-audio output device: prepared buffers are handed to the device and reported done
// when played, the position is counted in bytes, and the device pauses, restarts, resets
// (returning every queued buffer) and closes. Two backends sit behind the same calls: ALSA for
// real sound, and a simulated device with a clock that runs in real time or under a test's
// control. Volume is a pair of 16-bit gains (left in the low word, right in the high word)
// applied to the samples inside this layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plovex {

// Results of the device calls; the numbers are those the player's messages are keyed on.
enum : int {
  AUDIO_OK = 0,
  AUDIO_ERROR = 1,           // unspecified failure
  AUDIO_BAD_DEVICE_ID = 2,   // no device with that number
  AUDIO_ALLOCATED = 4,       // the device is busy
  AUDIO_INVALID_HANDLE = 5,  // not an open device
  AUDIO_NO_DRIVER = 6,       // no sound driver or device at all
  AUDIO_NO_MEMORY = 7,
  AUDIO_BAD_FORMAT = 32,     // the device refuses this rate, channel count or sample size
  AUDIO_STILL_PLAYING = 33,  // buffers are still queued
  AUDIO_UNPREPARED = 34,     // the buffer was not prepared
};

// Buffer flags.
enum : uint32_t {
  AUDIO_BUFFER_DONE = 1,  // the device has finished with the buffer
  AUDIO_BUFFER_PREPARED = 2,
  AUDIO_BUFFER_BEGIN_LOOP = 4,  // with END_LOOP on the same buffer: play it `loops` times
  AUDIO_BUFFER_END_LOOP = 8,
  AUDIO_BUFFER_IN_QUEUE = 16,
};

inline constexpr uint32_t AUDIO_LOOP_FOREVER = 0xFFFFFFFFu;

// A buffer handed to the device. The caller owns the data; the device reads it from Write until
// the buffer is done. flags is shared with the device's own thread.
struct AudioBuffer {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  std::atomic<uint32_t> flags{0};
  uint32_t loops = 0;
  AudioBuffer* deviceNext = nullptr;  // the device's queue link
  uint64_t deviceEnd = 0;             // the device's byte position at which it is done
};

struct AudioFormat {
  int rate = 44100;
  int channels = 2;
  int bits = 16;
};

// Units a position can be reported in.
enum : int { AUDIO_TIME_BYTES = 4, AUDIO_TIME_MS = 1, AUDIO_TIME_SAMPLES = 2 };

struct AudioPosition {
  int unit = AUDIO_TIME_BYTES;
  uint64_t value = 0;
};

struct AudioDevice;

// The calls every backend provides.
struct AudioBackend {
  const char* name;
  int (*deviceCount)();
  // Name of device id (0..count-1) as the Output page lists it; -1 is the default device.
  std::string (*deviceName)(int id);
  int (*open)(AudioDevice** out, int id, const AudioFormat& format);
  int (*close)(AudioDevice* device);
  int (*write)(AudioDevice* device, AudioBuffer* buffer);
  int (*reset)(AudioDevice* device);
  int (*pause)(AudioDevice* device);
  int (*restart)(AudioDevice* device);
  int (*getPosition)(AudioDevice* device, AudioPosition* position);
  int (*setVolume)(AudioDevice* device, uint32_t volume);
  // Copies bytes into a buffer that the device may be playing (looping output), serialised with
  // the device's own reads of that buffer.
  int (*updateBuffer)(AudioDevice* device, AudioBuffer* buffer, uint32_t offset,
                      const uint8_t* bytes, uint32_t count);
  // Sets the call the device makes (on its own thread) each time it has finished buffers.
  void (*setDoneNotify)(AudioDevice* device, void (*notify)(void* context), void* context);
  // Whether the Output page lists device id (a real output, not a device of the sound system's
  // own plumbing); null lists every device.
  bool (*deviceListed)(int id) = nullptr;
};

// Every open device starts with a pointer to its backend.
struct AudioDevice {
  const AudioBackend* backend = nullptr;
  int id = -1;
};

const AudioBackend& AlsaAudioBackend();

// The backend used by AudioOpen and the device list: ALSA unless a test or tool chose another.
void SetAudioBackend(const AudioBackend* backend);
const AudioBackend& CurrentAudioBackend();

// The name of device -1, ALSA's "default" (the sound server, or the first card, as the system
// is set up).
inline constexpr const char* DEFAULT_OUTPUT_NAME = "Default output (ALSA default)";

// One playback PCM of ALSA's name hints, as snd_device_name_hint gives it.
struct AlsaHint {
  std::string name, description, ioid;
};
// A device of the ALSA backend: its PCM name, its description on one line, and whether the
// Output page lists it.
struct AlsaOutput {
  std::string name, description;
  bool listed = false;
};
// The sound servers ALSA reaches through a PCM of their name.
inline constexpr const char* ALSA_SOUND_SERVERS[] = {"pulse", "pipewire", "jack"};
// A card's output ("hw:CARD=...", "front:CARD=...") or a sound server: listed; ALSA's internal
// plug-ins ("null", "lavrate", "upmix", ...) are not.
bool AlsaOutputListed(std::string_view pcmName);
// The ALSA backend's devices 0, 1, ... from the hints in their order: every playback PCM but
// "default" (which is device -1). Hidden ones keep their numbers, so a stored device number
// names the same PCM as before.
std::vector<AlsaOutput> AlsaOutputsFromHints(const std::vector<AlsaHint>& hints);

// One entry of the Output page's device list: the stored device number and the name shown.
struct AudioDeviceEntry {
  int id = -1;
  std::string name;
};
// The Output page's device entries after ".WAV file output (Silent)": the default output (-1),
// then the devices the backend lists, with their numbers. `keep` (the stored device) is listed
// even when the backend hides it, so a choice made earlier is still shown and kept.
std::vector<AudioDeviceEntry> AudioDeviceEntries(int keep);
int AudioDeviceCount();

int AudioOpen(AudioDevice** out, int id, const AudioFormat& format);
int AudioClose(AudioDevice* device);
int AudioPrepare(AudioDevice* device, AudioBuffer* buffer);
int AudioUnprepare(AudioDevice* device, AudioBuffer* buffer);
int AudioWrite(AudioDevice* device, AudioBuffer* buffer);
int AudioReset(AudioDevice* device);
int AudioPause(AudioDevice* device);
int AudioRestart(AudioDevice* device);
int AudioGetPosition(AudioDevice* device, AudioPosition* position);
int AudioSetVolume(AudioDevice* device, uint32_t volume);
// notify(context) is called on the device's own thread whenever buffers were marked done, so a
// writer can sleep until then instead of polling. It must be quick and must not call the device.
void AudioSetDoneNotify(AudioDevice* device, void (*notify)(void* context), void* context);
// The volume of a device number rather than of an open device (the alternate method): kept for
// that number and applied to any device open on it now or later.
int AudioSetDeviceIdVolume(int id, uint32_t volume);
uint32_t AudioDeviceIdVolume(int id);
int AudioUpdateBuffer(AudioDevice* device, AudioBuffer* buffer, uint32_t offset,
                      const uint8_t* bytes, uint32_t count);

// Applies the left/right gains of a volume word to interleaved samples in place (16-bit signed or
// 8-bit unsigned). 0xFFFFFFFF leaves them as they are.
void ApplyDeviceVolume(uint8_t* bytes, uint32_t count, const AudioFormat& format, uint32_t volume);

}  // namespace plovex
