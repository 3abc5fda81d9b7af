// What the player and plovex-decode do to a source's samples before they are rounded: the gain
// (ReplayGain), mono (the two sides averaged), reversed sides and half rate (each pair of frames
// averaged into one), and the ReplayGain a file's comments carry.
#pragma once

#include "sources/pcm_source.h"
#include "tags/replaygain.h"

namespace plovex {

struct PcmShape {
  bool mono = false;
  bool reverse = false;
  bool halfRate = false;
  float gain = 1.0f;  // exactly 1: the samples are not touched
};

// The channels and rate that come out of ShapePcm for a source of `facts`.
int ShapedChannels(const SourceFacts& facts, const PcmShape& shape);
int ShapedRate(const SourceFacts& facts, const PcmShape& shape);

// Shapes `frames` frames of `channels` interleaved floats in place; returns the frames left
// (half as many, rounded down, at half rate).
int ShapePcm(const PcmShape& shape, int channels, float* pcm, int frames);

// ReplayGain from the comments: REPLAYGAIN_TRACK_GAIN, _TRACK_PEAK, _ALBUM_GAIN, _ALBUM_PEAK;
// for Opus R128_TRACK_GAIN and R128_ALBUM_GAIN first (1/256 dB on top of the head's output gain,
// which the source has applied, toward -23 LUFS: 5 dB are added to reach ReplayGain's level).
ReplayGainValues ReplayGainFromComments(const SourceFacts& facts);

}  // namespace plovex
