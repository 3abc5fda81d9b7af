// The ten-band equalizer: gains applied straight to the decoder's spectral values (Layer III) or
// subband samples (Layer II) before synthesis, ramped linearly between band anchor lines.
#pragma once

#include <cstdint>

#include "settings/eq_settings.h"

namespace plovex {

struct DecoderState;

// Gain per slider value: 0 is the top of a slider (+12 dB), 63 the bottom (-12 dB).
inline constexpr float EQ_GAIN[64] = {
    4.0f,      3.610166f, 3.320019f, 3.088821f, 2.896617f, 2.732131f, 2.588368f, 2.460685f,
    2.345845f, 2.241498f, 2.145887f, 2.057660f, 1.975760f, 1.899338f, 1.827707f, 1.760303f,
    1.696653f, 1.636363f, 1.579094f, 1.524558f, 1.472507f, 1.422724f, 1.375019f, 1.329225f,
    1.285197f, 1.242801f, 1.201923f, 1.162456f, 1.124306f, 1.087389f, 1.051628f, 1.016951f,
    0.983296f, 0.950604f, 0.918821f, 0.887898f, 0.857789f, 0.828454f, 0.799853f, 0.771950f,
    0.744712f, 0.718108f, 0.692110f, 0.666689f, 0.641822f, 0.617485f, 0.593655f, 0.570311f,
    0.547435f, 0.525008f, 0.503013f, 0.481433f, 0.460253f, 0.439458f, 0.419035f, 0.398970f,
    0.379252f, 0.359868f, 0.340807f, 0.322060f, 0.303614f, 0.285462f, 0.267593f, 0.25f,
};

// Band anchor lines of a 44.1 kHz granule (576 lines); the last two are 0, so the tenth band
// never takes part.
inline constexpr int EQ_EDGES[12] = {0, 2, 4, 9, 18, 38, 77, 153, 308, 576, 0, 0};

// The band edges in the stream's line numbers (12 entries).
void EqLineEdges(int sampleRate, int edges[12]);

// Scales state.spectrum (layout 3) or state.layer2Samples (layout 2) for state.channelCount
// channels. sampleRate is the header's true rate, never halved. Values above 63 are taken as 63.
// extraGain multiplies the preamplifier's gain (the track's ReplayGain; 1 changes nothing).
void ApplyEqualizer(DecoderState& state, const EqSettings& eq, int sampleRate, int layout,
                    float extraGain = 1.0f);

// Scales every value of state.spectrum (layout 3) or state.layer2Samples (layout 2) of
// state.channelCount channels by gain: a flat gain before synthesis, such as a track's
// ReplayGain while the equalizer is off. The filterbanks are linear, so this scales the PCM.
void ScaleDecoderValues(DecoderState& state, int layout, float gain);

}  // namespace plovex
