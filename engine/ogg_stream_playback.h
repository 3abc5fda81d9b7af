// Playing an Ogg Vorbis or Ogg Opus network stream: its kind is told by its first bytes (the
// server's Content-Type only helps find them), its library reads the ring through a reader that
// waits for the network, and the samples go the way a FLAC or Ogg file's go (the equalizer, the
// channel options, the DSP plug-in, the output, the visualizations). Each song of a chained
// stream brings its comments, whose title becomes the stream's as a metadata title does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/playback_state.h"

namespace plovex {

// What a stream's first bytes hold: MPEG audio (or whatever else the frame walk is to judge), or
// an Ogg stream starting `at` bytes in, of `format` VORBIS, OPUS or UNKNOWN (another codec, named
// in `codec` when it is known). An Ogg page is looked for past other bytes only when the server
// announced an Ogg type (application/ogg, audio/ogg, audio/opus, audio/vorbis).
struct StreamContent {
  SourceFormat format = SourceFormat::MPEG;
  size_t at = 0;
  std::string codec;
};
StreamContent StreamContentOf(const uint8_t* bytes, size_t size, std::string_view contentType);

// UI thread, after the stream source has opened the location into track.ring: when the ring
// holds an Ogg stream, opens its library on it (reading on through the stream source while the
// headers need more) and fills the track's format facts. OGG_STREAM_NONE for a stream of another
// kind, OGG_STREAM_OPENED, or OGG_STREAM_FAILED with the reason shown (nothing when given up).
enum : int { OGG_STREAM_FAILED = -1, OGG_STREAM_NONE = 0, OGG_STREAM_OPENED = 1 };
int OpenOggStreamTrack(PlaybackState& track, const std::string& location);

// The decode thread of such a track; it holds its own reference. At the end of the stream (or a
// fault that ends it) what is queued plays out and the next entry is asked for.
void OggStreamDecodeThread(WorkerState& self, std::shared_ptr<PlaybackState> track,
                           std::string location);

}  // namespace plovex
