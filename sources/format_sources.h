// The three library sources, each opened on a file already known to be of its format.
#pragma once

#include <memory>
#include <string>

#include "sources/ogg_stream.h"
#include "sources/pcm_source.h"

namespace plovex {

std::unique_ptr<PcmSource> OpenFlacSource(const std::string& path, std::string* error);
std::unique_ptr<PcmSource> OpenVorbisSource(const std::string& path, std::string* error);
std::unique_ptr<PcmSource> OpenOpusSource(const std::string& path, std::string* error);
// The Ogg ones opened on a stream's reader (sources/ogg_stream.h).
std::unique_ptr<OggStreamSource> OpenVorbisStream(OggStreamRead read, void* context,
                                                  std::string* error);
std::unique_ptr<OggStreamSource> OpenOpusStream(OggStreamRead read, void* context,
                                                std::string* error);

// Turns `frames` interleaved frames of `have` channels into `want` (1 or 2): copied, the two
// averaged for mono, one doubled for stereo, more mixed down by `mix`.
struct ChannelMix;
void FoldChannels(const float* in, int have, int frames, int want, const ChannelMix& mix,
                  float* out);

}  // namespace plovex
