// The single exit of decoded audio: each granule passes the DSP sample hook, goes to the output,
// and leaves time-stamped snapshots in the delay lines of the visualizations, which show them when
// the output clock reaches their time.
#pragma once

#include <cstdint>

namespace plovex {

struct DecoderState;
struct PlaybackState;

inline constexpr int VIS_SLOT_BYTES = 80;  // time stamp, 75 data bytes, kind byte

// The decoder's granule sink; context is the PlaybackState of the track.
void EmitGranule(void* context, DecoderState& state, int layout, int half);

// The granule sink of the sources that give samples (FLAC, Vorbis, Opus): the first `frames`
// frames of state.pcmGranule (state.channelCount channels), with state.spectrum filled for the
// visualizations (layout 3) when PcmVisWanted says anything reads it.
void EmitPcmGranule(PlaybackState& track, DecoderState& state, int frames);
bool PcmVisWanted();

// Whether anything shows the built-in visualization (the analyzer, the oscilloscope or the level
// meter). While nothing does, EmitGranule computes no snapshot for it. Whatever draws it sets this
// while it draws (any thread; false at start).
void SetBuiltinVisShown(bool shown);
bool BuiltinVisShown();

// The built-in visualization's delay line: N slots, every byte 0xFF until written (a slot never
// written carries time -1). In WAV-output mode it has one slot.
void AllocateVisDelayLine(int n);
void FreeVisDelayLine();
// 1 when no delay line exists, else 0.
int PushVisSnapshot(const uint8_t bytes75[75], int32_t time, int kind);
// Calls fn with the slots under the delay line's lock (count 0 when there is none).
void ReadVisDelayLine(void (*fn)(void* context, const uint8_t* slots, int count), void* context);

// The visualization plug-in's delay line: m slots of slotBytes (a 32-bit time, then the plug-in
// snapshot); allocated by the plug-in host when a plug-in starts.
void AllocatePluginDelayLine(int m, int slotBytes);
void FreePluginDelayLine();
int PushPluginSnapshot(const uint8_t* snapshot, int32_t time);
void ReadPluginDelayLine(void (*fn)(void* context, const uint8_t* slots, int count, int slotBytes),
                         void* context);

// Builds the plug-in snapshot of one granule: the spectrum part (spectrumChannels x 576 bytes)
// then the waveform part (waveChannels x 576 bytes). Returns its length.
int BuildPluginSnapshot(const DecoderState& state, int layout, int half, int spectrumChannels,
                        int waveChannels, int reverseStereo, int halfRate, uint8_t out[2304]);

}  // namespace plovex
