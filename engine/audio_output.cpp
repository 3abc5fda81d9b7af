#include "engine/audio_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/wav_writer.h"
#include "platform/audio_device.h"
#include "platform/threads.h"

namespace plovex {

namespace {

struct OutputNode {
  uint8_t* data = nullptr;
  OutputNode* next = nullptr;
  AudioBuffer header;
};

struct AudioOutput {
  std::atomic<int> isOpen{0};
  int isWavFile = 0;
  int isLooping = 0;
  int rate = 44100;
  int channels = 2;
  int bits = 16;
  int deviceId = -1;
  AudioDevice* device = nullptr;

  // Buffered mode.
  int bufferBytes = 0;
  int bufferCount = 0;
  OutputNode* nodes = nullptr;  // one block: the nodes, then their data
  OutputNode* freeList = nullptr;
  OutputNode* readyList = nullptr;
  OutputNode* playingList = nullptr;
  int fill = 0;  // bytes in the head free node (buffered), or written since the reset (looping)
  std::mutex listLock;

  // Looping mode.
  AudioBuffer loopHeader;
  uint8_t* loopBuffer = nullptr;
  uint64_t loopBase = 0;
  int loopFill = 0;
  std::atomic<int> loopFlushed{0};  // the data has ended: once it has played, the loop is silenced

  std::atomic<uint64_t> totalBytes{0};
  std::atomic<int> lastWriteSize{9216};
  std::atomic<int64_t> writtenOffsetMs{0};
  std::atomic<int64_t> outputOffsetMs{0};

  int prebufferPercent = 0;
  std::atomic<int> prebuffering{0};
  int prebufferAfterSeek = 0;
  std::atomic<int> prebufferShown{0};
  std::atomic<int> endOfData{0};
  std::atomic<int> writerRunning{0};
  std::atomic<int> generation{0};
  Worker writer;
  std::atomic<int> abortWaits{0};
  // The writer sleeps until a buffer is ready to hand over or the device has finished one; the
  // decode thread (through OutputWaitWritable) until a buffer is free again.
  WakeEvent writerWake;
  WakeEvent writableWake;

  std::atomic<int> paused{0};
  std::atomic<int> currentVolume{45};
  std::atomic<int> currentBalance{0};

  // The clock: held while the device is asked for its position and while it is opened or
  // closed, so the display threads never ask a closed device.
  std::mutex clockLock;
  int lastDeviceMs = 0;
  int64_t clockAtLastChange = 0;

  int wavFd = -1;
  std::string wavPath;
  std::atomic<int> wavError{0};  // errno of the first write that failed; nothing is written after
  uint8_t* wavBuffer = nullptr;  // the WAV file's next bytes, written when the block is full
  size_t wavBlock = 0;           // bytes of the block being filled
  size_t wavFill = 0;
  std::vector<uint8_t> convert;  // 8-bit conversion of one write
};

// A WAV file is written in blocks of this size, not one write per granule. The first block is
// shorter by the 44 header bytes, so every later write starts on a page of the file and copies
// from a page-aligned buffer (much faster than copying to and from odd offsets).
constexpr size_t WAV_BUFFER_BYTES = 64 * 1024;

AudioOutput& O() {
  static AudioOutput o;
  return o;
}

uint8_t To8Bit(int16_t s) {
  return static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) ^ 0x80);
}

// A write that fails (a full disk) is remembered and ends the file's writing: the playback reports
// it and stops, and the file keeps what was written before.
void AppendWav(AudioOutput& o, const uint8_t* bytes, size_t count) {
  if (o.wavError.load() != 0) return;
  if (!WavAppend(o.wavFd, bytes, count)) o.wavError = errno != 0 ? errno : EIO;
}

void FlushWav(AudioOutput& o) {
  if (o.wavFill > 0) AppendWav(o, o.wavBuffer, o.wavFill);
  o.wavFill = 0;
  o.wavBlock = WAV_BUFFER_BYTES;
}

// Appends one write's samples to the WAV file through its buffer: 16-bit samples as they are,
// 8-bit ones as the high byte of each made unsigned.
void WriteWav(AudioOutput& o, const int16_t* pcm, int bytes) {
  if (!o.wavBuffer) {  // no memory for the buffer: written as it comes
    if (o.bits == 16) {
      AppendWav(o, reinterpret_cast<const uint8_t*>(pcm), static_cast<size_t>(bytes));
    } else {
      o.convert.resize(static_cast<size_t>(bytes / 2));
      for (int i = 0; i < bytes / 2; ++i) o.convert[i] = To8Bit(pcm[i]);
      AppendWav(o, o.convert.data(), o.convert.size());
    }
    return;
  }
  const size_t perSample = o.bits == 16 ? 2 : 1;
  size_t samples = static_cast<size_t>(bytes / 2);
  while (samples > 0) {
    if (o.wavFill == o.wavBlock) FlushWav(o);
    const size_t take = std::min(samples, (o.wavBlock - o.wavFill) / perSample);
    uint8_t* to = o.wavBuffer + o.wavFill;
    if (perSample == 2) {
      std::memcpy(to, pcm, take * 2);
    } else {
      for (size_t i = 0; i < take; ++i) to[i] = To8Bit(pcm[i]);
    }
    o.wavFill += take * perSample;
    pcm += take;
    samples -= take;
  }
}

int64_t BytesToWrittenMs(const AudioOutput& o) {
  return static_cast<int64_t>(static_cast<double>(o.totalBytes.load()) / o.channels * 500.0 /
                              o.rate);
}

// Under clockLock: the device's position in ms plus the offset, before interpolation.
int DeviceTimeMs(AudioOutput& o) {
  AudioPosition pos;
  pos.unit = AUDIO_TIME_BYTES;
  if (AudioGetPosition(o.device, &pos) != AUDIO_OK) return static_cast<int>(o.outputOffsetMs);
  int64_t ms = 0;
  if (pos.unit == AUDIO_TIME_BYTES) {
    const uint64_t samples =
        pos.value / static_cast<uint64_t>(o.channels) / static_cast<uint64_t>(o.bits / 8);
    ms = static_cast<int64_t>(static_cast<double>(samples) / (o.rate * 0.001));
  } else if (pos.unit == AUDIO_TIME_MS) {
    ms = static_cast<int64_t>(pos.value);
  } else if (pos.unit == AUDIO_TIME_SAMPLES) {
    ms = static_cast<int64_t>(static_cast<double>(pos.value) / (o.rate * 0.001));
  }
  return static_cast<int>(ms + o.outputOffsetMs.load());
}

uint64_t DevicePositionBytes(AudioOutput& o) {
  AudioPosition pos;
  pos.unit = AUDIO_TIME_BYTES;
  if (AudioGetPosition(o.device, &pos) != AUDIO_OK) return 0;
  return pos.value;
}

void ApplyVolume(AudioOutput& o) {
  const int v = o.currentVolume.load();
  if (!o.isOpen.load() || v == 255) return;
  const int vol = std::clamp(v, 0, 51);
  const int bal = std::clamp(o.currentBalance.load(), -12, 12);
  o.currentVolume = vol;
  o.currentBalance = bal;
  const uint32_t base = static_cast<uint32_t>(vol) * 65535u / 51u;
  uint32_t left = base;
  uint32_t right = base;
  if (bal > 0) left = static_cast<uint32_t>(12 - bal) * base / 12u;
  if (bal < 0) right = static_cast<uint32_t>(bal + 12) * base / 12u;
  if (o.isWavFile) return;
  const uint32_t word = (left & 0xFFFF) | (right << 16);
  if (SettingAltVolumeMethod()) {
    AudioSetDeviceIdVolume(o.deviceId, word);
  } else {
    // A held output between two tracks may be closed by its closer thread meanwhile: the device
    // is used only while the output is open, under the lock its closing takes.
    std::lock_guard<std::mutex> lock(o.clockLock);
    if (o.isOpen.load()) AudioSetVolume(o.device, word);
  }
}

int CountList(const OutputNode* n) {
  int c = 0;
  for (; n; n = n->next) ++c;
  return c;
}

void AppendTail(OutputNode*& list, OutputNode* node) {
  node->next = nullptr;
  if (!list) {
    list = node;
    return;
  }
  OutputNode* t = list;
  while (t->next) t = t->next;
  t->next = node;
}

// The longest the writer sleeps without being woken: a safety net only.
constexpr int WRITER_IDLE_MS = 500;
// Buffers the device must hold for a newly filled buffer to wait for the writer's next wake.
constexpr int WRITER_LOW_BUFFERS = 2;

// The device calls this (on its own thread) whenever it has finished buffers.
void OnBuffersDone(void* context) {
  static_cast<AudioOutput*>(context)->writerWake.Set();
}

void WriterThread(WorkerState& self, int generation) {
  AudioOutput& o = O();
  SetCurrentThreadName("plovex-writer");
  ApplyCurrentThreadPriority(SettingPriorities(), THREAD_WRITER);
  auto running = [&] {
    return o.writerRunning.load() && o.generation.load() == generation && !self.stop.load();
  };
  while (running()) {
    if (o.prebuffering.load()) {
      o.prebufferShown = 1;
      if (o.prebufferPercent != 0) {
        while (running() && !o.endOfData.load()) {
          int count;
          {
            std::lock_guard<std::mutex> lock(o.listLock);
            count = CountList(o.readyList);
          }
          if (count * 100 / (o.bufferCount - 1) >= o.prebufferPercent) break;
          o.writerWake.Wait(WRITER_IDLE_MS);  // each buffer made ready wakes it
        }
      }
      o.prebuffering = 0;
      o.prebufferShown = 0;
    } else {
      // Straight on after prebuffering: the buffers it waited for go to the device now.
      o.writerWake.Wait(WRITER_IDLE_MS);
    }
    bool freed = false;
    {
      std::lock_guard<std::mutex> lock(o.listLock);
      // Close clears writerRunning under this lock, so the device is never used after it closed.
      if (!running()) break;
      if (o.prebuffering.load()) continue;
      // Every ready buffer goes to the device at once, so it always holds all there is.
      while (OutputNode* n = o.readyList) {
        bool ok = true;
        if (!(n->header.flags.load() & AUDIO_BUFFER_PREPARED)) {
          n->header.flags = 0;
          ok = AudioPrepare(o.device, &n->header) == AUDIO_OK;
        }
        if (!ok || AudioWrite(o.device, &n->header) != AUDIO_OK) break;
        o.readyList = n->next;
        n->next = o.playingList;
        o.playingList = n;
      }
      // Reclaim the oldest played buffers, from the tail of the playing list.
      while (o.playingList) {
        OutputNode* prev = nullptr;
        OutputNode* last = o.playingList;
        while (last->next) {
          prev = last;
          last = last->next;
        }
        if (!(last->header.flags.load() & AUDIO_BUFFER_DONE)) break;
        AudioUnprepare(o.device, &last->header);
        if (prev) {
          prev->next = nullptr;
        } else {
          o.playingList = nullptr;
        }
        AppendTail(o.freeList, last);
        freed = true;
      }
    }
    if (freed) o.writableWake.Set();
  }
}

void LinkAllFree(AudioOutput& o) {
  o.freeList = nullptr;
  for (int i = o.bufferCount - 1; i >= 0; --i) {
    o.nodes[i].next = o.freeList;
    o.freeList = &o.nodes[i];
  }
  o.readyList = nullptr;
  o.playingList = nullptr;
  o.fill = 0;
}

bool Aborted(AudioOutput& o) {
  return !o.isOpen.load() || o.abortWaits.load();
}

int WriteLooping(AudioOutput& o, const int16_t* pcm, int bytes) {
  // The device was opened for the output's sample size: 8-bit output puts one byte per sample
  // into the loop buffer.
  const uint8_t* src = reinterpret_cast<const uint8_t*>(pcm);
  int outBytes = bytes;
  if (o.bits == 8) {
    o.convert.resize(static_cast<size_t>(bytes / 2));
    for (int i = 0; i < bytes / 2; ++i) o.convert[i] = To8Bit(pcm[i]);
    src = o.convert.data();
    outBytes = bytes / 2;
  }
  o.loopFlushed = 0;
  if (o.loopFill == 0) {
    std::vector<uint8_t> zeros(LOOP_BUFFER_BYTES, o.bits == 8 ? 0x80 : 0);
    std::memcpy(o.loopBuffer, zeros.data(), zeros.size());
  }
  while (!Aborted(o)) {
    const uint64_t pos = DevicePositionBytes(o);
    if (pos - o.loopBase + LOOP_BUFFER_BYTES >
        static_cast<uint64_t>(o.loopFill) + static_cast<uint64_t>(outBytes) + 256) {
      const int at = o.loopFill % LOOP_BUFFER_BYTES;
      const int first = std::min(outBytes, LOOP_BUFFER_BYTES - at);
      if (o.loopFill == 0) {
        std::memcpy(o.loopBuffer + at, src, static_cast<size_t>(first));
        if (outBytes > first) std::memcpy(o.loopBuffer, src + first, outBytes - first);
        AudioWrite(o.device, &o.loopHeader);
      } else {
        AudioUpdateBuffer(o.device, &o.loopHeader, static_cast<uint32_t>(at), src,
                          static_cast<uint32_t>(first));
        if (outBytes > first) {
          AudioUpdateBuffer(o.device, &o.loopHeader, 0, src + first,
                            static_cast<uint32_t>(outBytes - first));
        }
      }
      o.loopFill += outBytes;
      o.totalBytes += static_cast<uint64_t>(bytes);
      return 0;
    }
    SleepMs(10);
  }
  return -1;
}

// The end of the data in looping mode: the loop would go on to replay what it played a lap ago,
// so everything from the end of the data up to the play cursor's next lap becomes silence.
void SilenceLoopAhead(AudioOutput& o) {
  if (o.loopFill == 0) return;
  const uint64_t pos = DevicePositionBytes(o) - o.loopBase;
  const uint64_t end = pos + LOOP_BUFFER_BYTES;
  if (end <= static_cast<uint64_t>(o.loopFill)) return;
  const uint32_t count = static_cast<uint32_t>(
      std::min<uint64_t>(end - static_cast<uint64_t>(o.loopFill), LOOP_BUFFER_BYTES));
  const std::vector<uint8_t> silence(count, o.bits == 8 ? 0x80 : 0);
  const uint32_t at = static_cast<uint32_t>(o.loopFill % LOOP_BUFFER_BYTES);
  const uint32_t first = std::min<uint32_t>(count, LOOP_BUFFER_BYTES - at);
  AudioUpdateBuffer(o.device, &o.loopHeader, at, silence.data(), first);
  if (count > first) AudioUpdateBuffer(o.device, &o.loopHeader, 0, silence.data(), count - first);
}

int WriteBuffered(AudioOutput& o, const int16_t* pcm, int bytes, int wait) {
  const uint8_t* in = reinterpret_cast<const uint8_t*>(pcm);
  while (bytes > 0) {
    OutputNode* head;
    {
      std::lock_guard<std::mutex> lock(o.listLock);
      head = o.freeList;
    }
    if (!head) {
      if (!wait) return -2;
      for (int tries = 0; tries < 199 && !head; ++tries) {
        o.writableWake.Wait(50);  // the writer wakes it as soon as a buffer comes back
        if (Aborted(o)) return -2;
        std::lock_guard<std::mutex> lock(o.listLock);
        head = o.freeList;
      }
      if (!head) return -2;
    }
    int take;
    int outBytes;
    if (o.bits == 16) {
      take = std::min(bytes, o.bufferBytes - o.fill);
      std::memcpy(head->data + o.fill, in, static_cast<size_t>(take));
      outBytes = take;
    } else {
      take = std::min(bytes, 2 * (o.bufferBytes - o.fill)) & ~1;
      const int16_t* s = reinterpret_cast<const int16_t*>(in);
      for (int i = 0; i < take / 2; ++i) head->data[o.fill + i] = To8Bit(s[i]);
      outBytes = take / 2;
      if (take == 0) break;  // a lone odd byte cannot make a sample
    }
    o.fill += outBytes;
    if (o.fill >= o.bufferBytes) {
      std::lock_guard<std::mutex> lock(o.listLock);
      head->header.length = static_cast<uint32_t>(o.bufferBytes);
      o.freeList = head->next;
      AppendTail(o.readyList, head);
      o.fill = 0;
      // While the device holds enough, the buffer waits for the writer's next wake (the device's
      // next finished buffer), so the writer wakes once per buffer rather than twice.
      if (o.prebuffering.load() || CountList(o.playingList) < WRITER_LOW_BUFFERS)
        o.writerWake.Set();
    }
    o.totalBytes += static_cast<uint64_t>(take);
    in += take;
    bytes -= take;
  }
  return 0;
}

}  // namespace

int OutputOpen(int rate, int channels, int bits, int bufferBytes, int bufferCount,
               int prebufferPercent, int prebufferAfterSeek) {
  AudioOutput& o = O();
  if (o.isOpen.load()) return -3;
  o.prebufferAfterSeek = prebufferAfterSeek;
  o.isLooping = bufferCount == 0;
  o.lastWriteSize = 9216;
  o.deviceId = SettingOutputDevice();
  o.rate = rate;
  o.channels = channels;
  o.bits = bits;
  o.abortWaits = 0;
  o.writerWake.Clear();  // wakes meant for an earlier open
  o.writableWake.Clear();

  if (o.deviceId == OUTPUT_DEVICE_WAV) {
    const std::string path = WavFilePath(CurrentShellTexts().currentTitle, SettingWavOutputDir());
    o.wavFd = WavCreate(path);
    if (o.wavFd < 0) return OUTPUT_WAV_CREATE_FAILED;
    o.wavPath = path;
    o.wavError = 0;
    o.wavBuffer = static_cast<uint8_t*>(std::aligned_alloc(4096, WAV_BUFFER_BYTES));
    o.wavBlock = WAV_BUFFER_BYTES - 44;
    o.wavFill = 0;
    o.fill = 0;
    o.totalBytes = 0;
    o.writtenOffsetMs = 0;
    o.outputOffsetMs = 0;
    o.isWavFile = 1;
    o.isLooping = 0;
    o.endOfData = 0;
    o.paused = 0;
    std::lock_guard<std::mutex> lock(o.clockLock);
    o.isOpen = 1;
    return 0;
  }
  o.isWavFile = 0;
  o.bufferBytes = bufferBytes;
  o.bufferCount = o.isLooping ? 0 : std::max(bufferCount, 4);
  o.prebuffering = 1;
  o.prebufferPercent = prebufferPercent;

  AudioFormat format;
  format.rate = rate;
  format.channels = channels;
  format.bits = bits;
  AudioDevice* device = nullptr;
  const int r = AudioOpen(&device, o.deviceId, format);
  if (r != AUDIO_OK) return r;
  o.device = device;
  if (!o.isLooping) AudioSetDoneNotify(device, OnBuffersDone, &o);

  if (o.isLooping) {
    o.loopBuffer = static_cast<uint8_t*>(std::calloc(LOOP_BUFFER_BYTES, 1));
    if (!o.loopBuffer) {
      AudioClose(device);
      o.device = nullptr;
      return AUDIO_NO_MEMORY;
    }
    o.loopHeader.data = o.loopBuffer;
    o.loopHeader.length = LOOP_BUFFER_BYTES;
    o.loopHeader.flags = AUDIO_BUFFER_BEGIN_LOOP | AUDIO_BUFFER_END_LOOP;
    o.loopHeader.loops = AUDIO_LOOP_FOREVER;
    AudioPrepare(device, &o.loopHeader);
  } else {
    const size_t nodeBytes = sizeof(OutputNode) * static_cast<size_t>(o.bufferCount);
    const size_t total = nodeBytes + static_cast<size_t>(o.bufferBytes) * o.bufferCount;
    void* block = std::calloc(total, 1);
    if (!block || o.bufferBytes <= 0) {
      std::free(block);
      AudioClose(device);
      o.device = nullptr;
      return AUDIO_NO_MEMORY;
    }
    o.nodes = static_cast<OutputNode*>(block);
    uint8_t* data = static_cast<uint8_t*>(block) + nodeBytes;
    for (int i = 0; i < o.bufferCount; ++i) {
      new (&o.nodes[i]) OutputNode;
      o.nodes[i].data = data + static_cast<size_t>(i) * o.bufferBytes;
      o.nodes[i].header.data = o.nodes[i].data;
      o.nodes[i].header.length = static_cast<uint32_t>(o.bufferBytes);
    }
    LinkAllFree(o);
  }
  o.loopBase = 0;
  o.loopFill = 0;
  o.loopFlushed = 0;
  o.fill = 0;
  o.endOfData = 0;
  o.totalBytes = 0;
  o.writtenOffsetMs = 0;
  o.outputOffsetMs = 0;
  // A device opened afresh plays: a pause of the output closed before does not carry over.
  o.paused = 0;
  {
    std::lock_guard<std::mutex> lock(o.clockLock);
    o.isOpen = 1;
    o.lastDeviceMs = 0;
    o.clockAtLastChange = ClockMs();
  }
  o.writerRunning = 1;
  if (!o.isLooping) {
    const int generation = ++o.generation;
    StartWorker(o.writer, [generation](WorkerState& self) { WriterThread(self, generation); });
  }
  return 0;
}

int OutputClose() {
  AudioOutput& o = O();
  if (!o.isOpen.load()) return -2;
  {
    std::lock_guard<std::mutex> lock(o.clockLock);
    o.isOpen = 0;
  }
  if (o.isWavFile) {
    FlushWav(o);
    std::free(o.wavBuffer);
    o.wavBuffer = nullptr;
    WavFinish(o.wavFd, o.rate, o.channels, o.bits);
    o.wavFd = -1;
    o.isWavFile = 0;
    return 0;
  }
  SleepMs(90);
  AudioReset(o.device);
  bool writerGone = true;
  if (!o.isLooping) {
    {
      std::lock_guard<std::mutex> lock(o.listLock);
      o.writerRunning = 0;
    }
    o.writerWake.Set();
    o.writableWake.Set();
    writerGone = StopWorker(o.writer, 2000) != 0;
    for (int i = 0; i < o.bufferCount; ++i) {
      AudioBuffer& h = o.nodes[i].header;
      for (int tries = 0; (h.flags.load() & AUDIO_BUFFER_PREPARED) && tries < 500; ++tries) {
        if (AudioUnprepare(o.device, &h) != AUDIO_STILL_PLAYING) break;
        SleepMs(10);
      }
    }
    // A writer that missed its limit can no longer reach the device (it checks writerRunning
    // under the list lock), but it may still look at the lists: its nodes are then left alone.
    if (writerGone) {
      for (int i = 0; i < o.bufferCount; ++i) o.nodes[i].~OutputNode();
      std::free(o.nodes);
    }
    o.nodes = nullptr;
    o.freeList = o.readyList = o.playingList = nullptr;
  } else {
    o.writerRunning = 0;
    for (int tries = 0; (o.loopHeader.flags.load() & AUDIO_BUFFER_PREPARED) && tries < 500;
         ++tries) {
      if (AudioUnprepare(o.device, &o.loopHeader) != AUDIO_STILL_PLAYING) break;
      SleepMs(10);
    }
    std::free(o.loopBuffer);
    o.loopBuffer = nullptr;
  }
  for (int tries = 0; tries < 500; ++tries) {
    if (AudioClose(o.device) != AUDIO_STILL_PLAYING) break;
    AudioReset(o.device);
    SleepMs(10);
  }
  o.device = nullptr;
  return 0;
}

int OutputWriteFailed(std::string* file) {
  AudioOutput& o = O();
  const int error = o.wavError.load();
  if (error != 0 && file) *file = o.wavPath;
  return error;
}

int OutputWrite(const int16_t* pcm, int bytes, int wait) {
  AudioOutput& o = O();
  if (bytes != 0) o.lastWriteSize = bytes;
  if (!o.isOpen.load()) return -1;
  if (bytes == 0) {
    if (o.isLooping) {
      SilenceLoopAhead(o);
      o.loopFlushed = 1;
    }
    if (o.isWavFile || o.isLooping) return 0;
    o.endOfData = 1;
    if (o.fill > 0) {
      std::lock_guard<std::mutex> lock(o.listLock);
      OutputNode* head = o.freeList;
      if (head) {
        head->header.length = static_cast<uint32_t>(o.fill);
        o.freeList = head->next;
        AppendTail(o.readyList, head);
      }
      o.fill = 0;
    }
    o.writerWake.Set();
    return 0;
  }
  if (o.isWavFile) {
    o.fill += bytes;
    o.totalBytes += static_cast<uint64_t>(bytes);
    WriteWav(o, pcm, bytes);
    return 0;
  }
  if (o.isLooping) return WriteLooping(o, pcm, bytes);
  return WriteBuffered(o, pcm, bytes, wait);
}

int OutputCanWrite() {
  AudioOutput& o = O();
  if (!o.isOpen.load()) return 0;
  if (o.isWavFile) return 1;
  if (!o.isLooping) {
    std::lock_guard<std::mutex> lock(o.listLock);
    return o.freeList != nullptr;
  }
  const int last = o.bits == 8 ? o.lastWriteSize.load() / 2 : o.lastWriteSize.load();
  const uint64_t pos = DevicePositionBytes(o);
  return static_cast<uint64_t>(o.loopFill) + 2 * static_cast<uint64_t>(last) + 256 <
         pos - o.loopBase + LOOP_BUFFER_BYTES;
}

int OutputIsPlaying() {
  AudioOutput& o = O();
  if (!o.isOpen.load() || o.isWavFile) return 0;
  if (!o.isLooping) {
    if (o.prebufferShown.load()) return 1;
    std::lock_guard<std::mutex> lock(o.listLock);
    return o.readyList != nullptr || o.playingList != nullptr;
  }
  const bool playing = DevicePositionBytes(o) - o.loopBase < static_cast<uint64_t>(o.loopFill);
  if (!playing && o.loopFlushed == 1) {
    // Everything in the loop is now behind the cursor: silence it all.
    const std::vector<uint8_t> silence(LOOP_BUFFER_BYTES, o.bits == 8 ? 0x80 : 0);
    AudioUpdateBuffer(o.device, &o.loopHeader, 0, silence.data(), LOOP_BUFFER_BYTES);
    o.loopFlushed = 2;
  }
  return playing;
}

int OutputPause(int on) {
  AudioOutput& o = O();
  if (!o.isOpen.load()) return -1;
  if (!o.isWavFile) {
    if (on) {
      AudioPause(o.device);
    } else {
      AudioRestart(o.device);
    }
  }
  o.paused = on ? 1 : 0;
  return 0;
}

void OutputSetVolume(int volume) {
  AudioOutput& o = O();
  o.currentVolume = volume;
  if (o.isOpen.load() && volume != 255) ApplyVolume(o);
}

void OutputSetBalance(int balance) {
  AudioOutput& o = O();
  if (SettingReverseBalance()) balance = -balance;
  o.currentBalance = balance;
  if (o.isOpen.load() && o.currentVolume.load() != 255) ApplyVolume(o);
}

void OutputReset(int ms) {
  AudioOutput& o = O();
  if (!o.isOpen.load()) return;
  if (o.isWavFile) {
    o.writtenOffsetMs = ms - BytesToWrittenMs(o);
    return;
  }
  {
    std::unique_lock<std::mutex> lock(o.listLock, std::defer_lock);
    if (!o.isLooping) lock.lock();
    AudioReset(o.device);
    if (!o.isLooping) {
      for (int i = 0; i < o.bufferCount; ++i) AudioUnprepare(o.device, &o.nodes[i].header);
      LinkAllFree(o);
    } else {
      o.loopHeader.flags = AUDIO_BUFFER_PREPARED | AUDIO_BUFFER_BEGIN_LOOP | AUDIO_BUFFER_END_LOOP;
      o.loopHeader.loops = AUDIO_LOOP_FOREVER;
      const uint64_t pos = DevicePositionBytes(o);
      o.loopFill = 0;
      o.loopFlushed = 0;
      o.loopBase = pos;
    }
    o.outputOffsetMs = 0;
    o.outputOffsetMs = ms - GetOutputTime() + 200;
    o.writtenOffsetMs = ms - BytesToWrittenMs(o);
    o.endOfData = 0;
    if (o.prebufferAfterSeek) o.prebuffering = 1;
  }
  if (!o.isLooping) {
    o.writerWake.Set();
    o.writableWake.Set();
  }
  OutputSetVolume(SettingVolume());
  OutputSetBalance(SettingBalance());
  std::lock_guard<std::mutex> lock(o.clockLock);
  o.lastDeviceMs = 0;
  o.clockAtLastChange = 0;
}

int GetWrittenTime() {
  AudioOutput& o = O();
  return static_cast<int>(o.writtenOffsetMs.load() + BytesToWrittenMs(o));
}

int GetOutputTime() {
  AudioOutput& o = O();
  std::lock_guard<std::mutex> lock(o.clockLock);
  if (!o.isOpen.load()) return 0;
  if (o.isWavFile) return GetWrittenTime();
  // Below 0 only while the end of the track before a gapless join still plays.
  const int ms = std::max(0, DeviceTimeMs(o));
  if (SettingTimeInterpolation() && !o.paused.load()) {
    const int64_t now = ClockMs();
    if (ms == o.lastDeviceMs) return static_cast<int>(ms + (now - o.clockAtLastChange));
    o.lastDeviceMs = ms;
    o.clockAtLastChange = now;
  }
  return ms;
}

int OutputQueuedMs() {
  AudioOutput& o = O();
  if (!o.isOpen.load() || o.isWavFile || o.isLooping) return 0;
  // What the lists hold, the buffer the device is playing counted whole: at most one buffer
  // more than is left to hear.
  uint64_t bytes = static_cast<uint64_t>(o.fill);
  {
    std::lock_guard<std::mutex> lock(o.listLock);
    for (const OutputNode* n = o.readyList; n; n = n->next) bytes += n->header.length;
    for (const OutputNode* n = o.playingList; n; n = n->next) {
      if (!(n->header.flags.load() & AUDIO_BUFFER_DONE)) bytes += n->header.length;
    }
  }
  const uint64_t perSecond = static_cast<uint64_t>(o.rate) * o.channels * (o.bits / 8);
  return perSecond == 0 ? 0 : static_cast<int>(bytes * 1000 / perSecond);
}

bool OutputCanContinue(int rate, int channels, int bits, int bufferBytes, int bufferCount) {
  AudioOutput& o = O();
  return o.isOpen.load() && !o.isWavFile && !o.isLooping && bufferCount != 0 && o.rate == rate &&
         o.channels == channels && o.bits == bits && o.bufferBytes == bufferBytes &&
         o.bufferCount == std::max(bufferCount, 4) && o.deviceId == SettingOutputDevice();
}

int OutputContinue(int rate, int channels, int bits, int bufferBytes, int bufferCount) {
  AudioOutput& o = O();
  if (!OutputCanContinue(rate, channels, bits, bufferBytes, bufferCount)) return -1;
  o.abortWaits = 0;  // the last track's stop made them give up
  o.endOfData = 0;
  o.prebuffering = 0;
  o.lastWriteSize = 9216;
  const int64_t at = BytesToWrittenMs(o);
  o.writtenOffsetMs = -at;
  o.outputOffsetMs = -at;
  std::lock_guard<std::mutex> lock(o.clockLock);
  o.lastDeviceMs = 0;
  o.clockAtLastChange = ClockMs();
  return 0;
}

void OutputAbortWaits() {
  O().abortWaits = 1;
  O().writableWake.Set();
}

void OutputWaitWritable(int ms) {
  AudioOutput& o = O();
  if (!o.isOpen.load() || o.isWavFile || o.isLooping) {
    // Nothing wakes these modes: a short sleep, as before.
    SleepMs(std::min(ms, 20));
    return;
  }
  o.writableWake.Wait(ms);
}

void OutputWakeWaiters() {
  O().writableWake.Set();
}

int OutputIsOpen() {
  return O().isOpen.load();
}
int OutputIsWavFile() {
  return O().isOpen.load() && O().isWavFile;
}
int OutputPaused() {
  return O().isOpen.load() && O().paused.load();
}
int OutputIsLooping() {
  return O().isOpen.load() && O().isLooping;
}
int OutputBufferCount() {
  return O().bufferCount;
}

void OutputListCounts(int* freeNodes, int* readyNodes, int* playingNodes) {
  AudioOutput& o = O();
  std::lock_guard<std::mutex> lock(o.listLock);
  *freeNodes = CountList(o.freeList);
  *readyNodes = CountList(o.readyList);
  *playingNodes = CountList(o.playingList);
}

}  // namespace plovex
