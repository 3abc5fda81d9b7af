/*
 * Converts interleaved float audio from one channel count to another. MakeChannelMix turns each
 * channel's place into a weight for either side, and MixToStereo applies those weights frame by
 * frame. FoldChannels picks the way for a pair of counts and uses the weights only when more than
 * two channels become stereo; the mix must then be made for the same count as the input, since
 * MixToStereo steps through it by mix.channels.
 */
#include "sources/channel_mix.h"

namespace plovex {

namespace {

// The places a channel may have.
enum Place : char { L = 'L', R = 'R', C = 'C', F = 'F' /* LFE */, SL = 'l', SR = 'r', BC = 'B' };

// The channel places of 3 .. 8 channels, per order.
constexpr const char* FLAC_PLACES[9] = {
    "", "", "", "LRC", "LRlr", "LRClr", "LRCFlr", "LRCFBlr", "LRCFlrlr",
};
constexpr const char* VORBIS_PLACES[9] = {
    "", "", "", "LCR", "LRlr", "LCRlr", "LCRlrF", "LCRlrBF", "LCRlrlrF",
};

}  // namespace

ChannelMix MakeChannelMix(int channels, ChannelOrder order) {
  ChannelMix mix;
  mix.channels = channels;
  if (channels < 1 || channels > MAX_MIX_CHANNELS) {
    mix.channels = channels < 1 ? 0 : MAX_MIX_CHANNELS;
    return mix;
  }
  const char* places =
      channels >= 3 ? (order == ChannelOrder::FLAC ? FLAC_PLACES : VORBIS_PLACES)[channels] : "";
  float sumL = 0, sumR = 0;
  for (int c = 0; c < channels; ++c) {
    float l = 0, r = 0;
    // One or two channels have no places and count as centre: after the division a single channel
    // weighs 1 on both sides, each of two 0.5.
    switch (channels >= 3 ? places[c] : 'C') {
      case L:
        l = 1.0f;
        break;
      case R:
        r = 1.0f;
        break;
      case C:
        l = r = 0.70710678f;
        break;
      case SL:
        l = 0.70710678f;
        break;
      case SR:
        r = 0.70710678f;
        break;
      case BC:
        l = r = 0.5f;
        break;
      default:
        break;  // the LFE
    }
    mix.left[c] = l;
    mix.right[c] = r;
    sumL += l;
    sumR += r;
  }
  // For six FLAC channels, LRCFlr, the left sum is 1 + 0.7071 + 0.7071 = 2.4142, so L ends at
  // 0.4142 and C and l at 0.2929 each.
  for (int c = 0; c < channels; ++c) {
    if (sumL > 0) mix.left[c] /= sumL;
    if (sumR > 0) mix.right[c] /= sumR;
  }
  return mix;
}

void MixToStereo(const ChannelMix& mix, const float* in, float* out, int frames) {
  const int n = mix.channels;
  for (int f = 0; f < frames; ++f) {
    float l = 0, r = 0;
    for (int c = 0; c < n; ++c) {
      l += in[f * n + c] * mix.left[c];
      r += in[f * n + c] * mix.right[c];
    }
    out[2 * f] = l;
    out[2 * f + 1] = r;
  }
}

}  // namespace plovex

#include "sources/format_sources.h"

namespace plovex {

void FoldChannels(const float* in, int have, int frames, int want, const ChannelMix& mix,
                  float* out) {
  if (have == want) {
    std::copy(in, in + static_cast<ptrdiff_t>(frames) * have, out);
  } else if (have == 1) {
    for (int f = 0; f < frames; ++f) out[2 * f] = out[2 * f + 1] = in[f];
  } else if (have == 2 && want == 1) {
    for (int f = 0; f < frames; ++f) out[f] = (in[2 * f] + in[2 * f + 1]) * 0.5f;
  } else if (want == 2) {
    MixToStereo(mix, in, out, frames);
  } else {
    // Writes one float per frame, so it serves a mono result: a plain average of all channels, LFE
    // included, without the mix.
    for (int f = 0; f < frames; ++f) {
      float v = 0;
      for (int c = 0; c < have; ++c) v += in[f * have + c];
      out[f] = v / static_cast<float>(have);
    }
  }
}

}  // namespace plovex
