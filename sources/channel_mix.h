// Mixing a file of more than two channels down to stereo. Each channel has a place (front left,
// centre, side right, LFE, ...) by its format's channel order; left takes the left channels at 1,
// the centre and the left surrounds at 0.7071 and a back centre at 0.5, right the same mirrored,
// and the LFE is left out; each side is then divided by the sum of its weights, so that nothing
// clips that did not clip in the file.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace plovex {

inline constexpr int MAX_MIX_CHANNELS = 8;

struct ChannelMix {
  int channels = 0;
  std::array<float, MAX_MIX_CHANNELS> left{}, right{};
};

// The orders the formats store their channels in.
enum class ChannelOrder { FLAC, VORBIS };

// The weights for `channels` (3 .. 8) in `order`; a count outside that range mixes every channel
// equally into both sides.
ChannelMix MakeChannelMix(int channels, ChannelOrder order);

// Mixes `frames` frames of mix.channels interleaved floats into stereo; in and out may not overlap.
void MixToStereo(const ChannelMix& mix, const float* in, float* out, int frames);

}  // namespace plovex
