// The DSP plug-in: loaded from dspPluginFile / dspPluginModule, told the output format, and
// called on the decode thread with each granule's PCM and, before synthesis, the Layer III
// spectrum or the Layer II subband samples. A fault inside any call is caught, and a call that
// does not return within DSP_CALL_LIMIT_MS is ended by a watchdog: the plug-in is unloaded, its
// saved choice cleared and the user told once; after a fault the audio passes unchanged from
// then on, after a call that hung playback stops.
#pragma once

#include <cstdint>

namespace plovex {

struct DecoderState;

// How long one call into a DSP module may run (a granule lasts 13 ms).
inline constexpr int DSP_CALL_LIMIT_MS = 1000;

// UI thread, or the decode thread through a requested reload: finishes and unloads a loaded
// module, then loads the configured one (nothing when dspPluginFile is empty or does not load).
void ReloadDspPlugin();
// UI thread, while playing: the decode thread reloads before its next hook.
void RequestDspReload();
// UI thread (teardown): finish, unload, forget.
void UnloadDspPlugin();
// UI thread, at the start of a track: loads the configured module when none is loaded, stores
// the format and tells a loaded module.
void SetDspFormat(int channels, int rate, int blockSamples);
// Decode thread. Each performs a requested reload first.
void DspSampleHook(int16_t* pcm);
void DspSpectrumHook(DecoderState& state);
void DspSubbandHook(DecoderState& state);
// Any thread: whether a DSP module is loaded now.
bool DspPluginLoaded();

}  // namespace plovex
