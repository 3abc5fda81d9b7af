/*
 * Sends decoded granules out of the engine. Both emit functions end in Deliver, which runs the DSP
 * hook over the samples in place, writes them to the output and then pushes up to two snapshots,
 * stamped with the output time read before the write. The snapshots land in two rings, one for the
 * built-in visualization and one for the plug-in, each under its own mutex, and a reader sees the
 * slots through a callback run under that mutex. Until a ring is allocated its push only returns
 * 1, and the audio goes on without it.
 */
#include "engine/output_stage.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "decoder/decoder_state.h"
#include "engine/audio_output.h"
#include "engine/engine_settings.h"
#include "engine/playback_state.h"
#include "engine/plugin_host.h"
#include "engine/vis_snapshot.h"

namespace plovex {

namespace {

// A ring of equal slots in one block. The lock guards all the fields; slots is null exactly when
// count is 0, and writeIndex is the slot the next push overwrites, so it stays below count while
// slots exist.
struct DelayLine {
  std::mutex lock;
  uint8_t* slots = nullptr;
  int count = 0;
  int slotBytes = 0;
  int writeIndex = 0;
};

DelayLine& Vis() {
  static DelayLine d;
  return d;
}
DelayLine& Plugin() {
  static DelayLine d;
  return d;
}

// Relaxed order is enough, because the flag publishes no other data: a late view of it costs or
// adds a snapshot or so.
std::atomic<bool> g_builtinVisShown{false};

// Leaves the line empty but usable: a later push returns 1, a reader gets count 0, and a second
// call frees null, which does nothing.
void FreeDelayLine(DelayLine& d) {
  std::lock_guard<std::mutex> lock(d.lock);
  std::free(d.slots);
  d.slots = nullptr;
  d.count = 0;
  d.writeIndex = 0;
}

uint8_t SpectrumByte(float v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<uint8_t>(v);
}

// Layer III holds its 576 lines flat. The other layouts hold 32 subbands of 18 samples per half,
// so with half 1, i = 40 reads subband 2, sample 18 + 4 = 22.
float SpectrumValue(const DecoderState& s, int layout, int half, int k, int i) {
  return layout == 3 ? s.spectrum[k][i] : s.layer2Samples[k][i / 18][18 * half + i % 18];
}

}  // namespace

// Fills out from the front, spectrum first, and returns how far it got: sc 2 and wc 1 give 1728
// bytes. The buffer holds four blocks of 576, so sc and wc may be at most 2 each.
int BuildPluginSnapshot(const DecoderState& state, int layout, int half, int sc, int wc,
                        int reverseStereo, int halfRate, uint8_t out[2304]) {
  const int n = state.channelCount == 2 ? 2 : 1;
  half = half ? 1 : 0;
  uint8_t* p = out;
  // The pair scale is half the single one, which turns the sum of two channels into their mean:
  // 0.25 in both gives 0.5 * 384 = 192, as 0.25 * 768 does for one channel.
  const float single = layout == 3 ? 768.0f : 512.0f;
  const float pair = layout == 3 ? 384.0f : 256.0f;
  if (sc > 0) {
    if (n == 1) {
      for (int i = 0; i < 576; ++i)
        p[i] = SpectrumByte(SpectrumValue(state, layout, half, 0, i) * single);
      if (sc == 2) std::memcpy(p + 576, p, 576);
    } else if (sc == 2) {
      for (int k = 0; k < 2; ++k) {
        const int src = reverseStereo ? k ^ 1 : k;
        for (int i = 0; i < 576; ++i)
          p[k * 576 + i] = SpectrumByte(SpectrumValue(state, layout, half, src, i) * single);
      }
    } else {
      for (int i = 0; i < 576; ++i) {
        const float v =
            SpectrumValue(state, layout, half, 1, i) + SpectrumValue(state, layout, half, 0, i);
        p[i] = SpectrumByte(v * pair);
      }
    }
    p += sc * 576;
  }
  if (wc > 0) {
    const int frames = halfRate ? 288 : 576;
    // At half rate a granule has 288 frames, so each is written twice and the waveform block still
    // fills 576 bytes.
    const int repeat = halfRate ? 2 : 1;
    const int16_t* pcm = state.pcmGranule;
    auto put = [&](uint8_t* dst, auto value) {
      for (int f = 0; f < frames; ++f) {
        const uint8_t b = static_cast<uint8_t>(static_cast<int8_t>(value(f)));
        for (int r = 0; r < repeat; ++r) dst[f * repeat + r] = b;
      }
    };
    if (n == 1) {
      put(p, [&](int f) { return pcm[f] >> 8; });
      if (wc == 2) std::memcpy(p + 576, p, 576);
    } else if (wc == 2) {
      put(p, [&](int f) { return pcm[2 * f] >> 8; });
      put(p + 576, [&](int f) { return pcm[2 * f + 1] >> 8; });
    } else {
      // One bit more than the 8 of a single channel halves the sum as well: 1000 and 3000 give
      // 4000 >> 9 = 7, the top byte of their mean 2000.
      put(p, [&](int f) { return (pcm[2 * f] + pcm[2 * f + 1]) >> 9; });
    }
    p += wc * 576;
  }
  return static_cast<int>(p - out);
}

namespace {

// The granule's way out once its kept part is known: the DSP plug-in (whole granules of
// dspFrames), the output, then the snapshots of the visualizations.
void Deliver(PlaybackState& track, DecoderState& state, const int16_t* pcm, int frames,
             int dspFrames, int layout, int half, int granuleBytes) {
  const int halfRate = state.options.halfRate;
  const int channels = state.channelCount == 2 ? 2 : 1;
  const int bytes = frames * channels * 2;
  int32_t t;
  {
    // The time is read before the write, so the snapshots carry the moment this granule starts.
    // The hold ends with this block, so that the plug-in below runs without it.
    GateHold hold(track);
    if (!hold) return;
    t = GetWrittenTime();
  }
  PluginHost& plugins = CurrentPluginHost();
  if (!track.detached.load()) {
    // A DSP plug-in takes whole granules; the trim cuts what it gives back.
    plugins.DspSampleHook(state.pcmGranule, dspFrames, channels);
  }
  // The track may have been detached while the plug-in ran, so the gate is asked again. This hold
  // lasts to the end, covering the write and both pushes.
  GateHold hold(track);
  if (!hold) return;
  OutputWrite(pcm, bytes, 1);

  // Read once, so that the push and the test for hiding the built-in visualization agree even if
  // the plug-in stops in between.
  const bool pluginRunning = plugins.VisPluginRunning() != 0;
  if (pluginRunning) {
    const int sc = plugins.SpectrumChannels();
    const int wc = plugins.WaveChannels();
    uint8_t snapshot[2304];
    BuildPluginSnapshot(state, layout, half, sc, wc, state.options.reverseStereo, halfRate,
                        snapshot);
    PushPluginSnapshot(snapshot, t);
  }
  if (SettingDisableBuiltinVis() && pluginRunning) return;
  if (!BuiltinVisShown()) return;
  const int visMode = SettingVisMode();
  int kind;
  // The window shade shows the level meter for every mode except 0, so it is decided before the
  // mode picks scope or analyzer.
  if (SettingWindowShade()) {
    if (visMode == 0) return;
    kind = VIS_KIND_LEVEL;
  } else if (visMode == 2) {
    kind = VIS_KIND_SCOPE;
  } else if (visMode == 1) {
    kind = VIS_KIND_ANALYZER;
  } else {
    return;
  }
  uint8_t snap[75];
  ComputeVisSnapshot(state, layout, half, kind, granuleBytes, track.levelPeak, snap);
  PushVisSnapshot(snap, t, kind);
}

}  // namespace

// Trims by moving the start and the count passed to the output, while the DSP hook and the
// snapshots still get the whole granule. A granule trimmed away entirely reaches none of them.
void EmitGranule(void* context, DecoderState& state, int layout, int half) {
  PlaybackState& track = *static_cast<PlaybackState*>(context);
  const int halfRate = state.options.halfRate;
  const int channels = state.channelCount == 2 ? 2 : 1;
  // Gapless playback keeps only the part of the granule that belongs to the audio.
  int32_t first = 0;
  const int32_t frames = GaplessKeep(track.trim, track.walk, state, half, &first);
  if (frames == 0) return;
  // GaplessKeep counts frames, the buffer interleaved samples: first = 100 in stereo starts at
  // sample 200.
  const int16_t* pcm = state.pcmGranule + static_cast<ptrdiff_t>(first) * channels;
  const int granuleBytes = (halfRate ? 576 : 1152) * channels;
  Deliver(track, state, pcm, frames, halfRate ? 288 : 576, layout, half, granuleBytes);
}

bool PcmVisWanted() {
  return BuiltinVisShown() || CurrentPluginHost().VisPluginRunning() != 0;
}

// Nothing is trimmed here, so the same count serves the output and the DSP hook. Layout 3 makes
// the snapshots read state.spectrum, where half plays no part.
void EmitPcmGranule(PlaybackState& track, DecoderState& state, int frames) {
  const int channels = state.channelCount == 2 ? 2 : 1;
  Deliver(track, state, state.pcmGranule, frames, frames, 3, 0, frames * channels * 2);
}

void SetBuiltinVisShown(bool shown) {
  g_builtinVisShown.store(shown, std::memory_order_relaxed);
}

bool BuiltinVisShown() {
  return g_builtinVisShown.load(std::memory_order_relaxed);
}

// Replaces the old line under the lock, so a reader never sees freed slots. If malloc fails, count
// becomes 0 and the pushes report that no line exists.
void AllocateVisDelayLine(int n) {
  DelayLine& d = Vis();
  std::lock_guard<std::mutex> lock(d.lock);
  std::free(d.slots);
  if (OutputIsWavFile()) n = 1;
  if (n < 1) n = 1;
  d.slots = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n) * VIS_SLOT_BYTES));
  d.count = d.slots ? n : 0;
  if (d.slots) std::memset(d.slots, 0xFF, static_cast<size_t>(n) * VIS_SLOT_BYTES);
  d.slotBytes = VIS_SLOT_BYTES;
  d.writeIndex = 0;
}

void FreeVisDelayLine() {
  FreeDelayLine(Vis());
}

int PushVisSnapshot(const uint8_t bytes75[75], int32_t time, int kind) {
  DelayLine& d = Vis();
  std::lock_guard<std::mutex> lock(d.lock);
  if (!d.slots) return 1;
  if (OutputIsWavFile()) {
    d.writeIndex = 0;
    // A snapshot of another kind than the current mode is dropped, yet 0 is returned because the
    // line does exist.
    if (kind != SettingVisMode()) return 0;
  }
  // Slot layout: time in bytes 0 to 3, data in 4 to 78, kind in 79.
  uint8_t* slot = d.slots + static_cast<size_t>(d.writeIndex) * VIS_SLOT_BYTES;
  std::memcpy(slot, &time, 4);
  std::memcpy(slot + 4, bytes75, 75);
  slot[79] = static_cast<uint8_t>(kind);
  if (++d.writeIndex >= d.count) d.writeIndex = 0;
  return 0;
}

// The callback must not push, allocate or free on this line, since the mutex is not recursive. It
// must not keep the pointer either, and while it runs a push from the decode thread waits.
void ReadVisDelayLine(void (*fn)(void*, const uint8_t*, int), void* context) {
  DelayLine& d = Vis();
  std::lock_guard<std::mutex> lock(d.lock);
  fn(context, d.slots, d.count);
}

void AllocatePluginDelayLine(int m, int slotBytes) {
  DelayLine& d = Plugin();
  std::lock_guard<std::mutex> lock(d.lock);
  std::free(d.slots);
  if (m < 1) m = 1;
  // A slot must at least hold its time; a smaller size would make slotBytes - 4 negative and the
  // copy length in PushPluginSnapshot enormous.
  if (slotBytes < 4) slotBytes = 4;
  // Slots not yet written carry time 0 here, not the -1 of the built-in line.
  d.slots =
      static_cast<uint8_t*>(std::calloc(static_cast<size_t>(m), static_cast<size_t>(slotBytes)));
  d.count = d.slots ? m : 0;
  d.slotBytes = slotBytes;
  d.writeIndex = 0;
}

void FreePluginDelayLine() {
  FreeDelayLine(Plugin());
}

int PushPluginSnapshot(const uint8_t* snapshot, int32_t time) {
  DelayLine& d = Plugin();
  std::lock_guard<std::mutex> lock(d.lock);
  if (!d.slots) return 1;
  if (OutputIsWavFile()) d.writeIndex = 0;
  uint8_t* slot = d.slots + static_cast<size_t>(d.writeIndex) * d.slotBytes;
  std::memcpy(slot, &time, 4);
  // The slot size limits the copy: slots of 1156 bytes take the first 1152 bytes of the snapshot.
  // The caller's buffer must hold at least as many as are copied.
  std::memcpy(slot + 4, snapshot, static_cast<size_t>(std::min(d.slotBytes - 4, 2304)));
  if (++d.writeIndex >= d.count) d.writeIndex = 0;
  return 0;
}

void ReadPluginDelayLine(void (*fn)(void*, const uint8_t*, int, int), void* context) {
  DelayLine& d = Plugin();
  std::lock_guard<std::mutex> lock(d.lock);
  fn(context, d.slots, d.count, d.slotBytes);
}

}  // namespace plovex
