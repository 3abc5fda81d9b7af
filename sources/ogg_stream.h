// Ogg Vorbis and Ogg Opus read as they arrive, from a network stream: the bytes come from the
// caller's reader, nothing is ever seeked, and a chained stream (a radio starts a new logical
// stream, with new comments, for each song) goes on from link to link. The file sources are the
// same classes opened on a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sources/pcm_source.h"

namespace plovex {

class OggStreamSource : public PcmSource {
 public:
  // The links begun so far: 1 after the open, one more for each new logical stream. When it
  // grows, Facts() holds the new link's comments, encoder, channels and nominal bitrate; the
  // rate and the channels Read gives stay those of the first link (a link of another rate ends
  // the stream, Error() saying so).
  virtual int Links() const = 0;
  // The bitrate of the data decoded since the last call, in bits per second; 0 when nothing was.
  virtual int BitrateNow() = 0;
};

// The reader a stream source pulls its bytes from: up to size bytes into `into`, their count; 0
// at the end of the stream; -1 when the stream failed or was given up.
using OggStreamRead = int (*)(void* context, uint8_t* into, int size);

// Opens the stream (format VORBIS or OPUS, known by its first bytes) by reading its headers
// through `read`. Null with *error set when the headers cannot be read or are not of the format.
std::unique_ptr<OggStreamSource> OpenOggStream(SourceFormat format, OggStreamRead read,
                                               void* context, std::string* error);

// The codec an Ogg stream's first page names ("Vorbis", "Opus", "FLAC", "Speex", "Theora", ...),
// "" when the bytes do not begin with an Ogg page or its codec is not known.
std::string OggCodecName(const uint8_t* bytes, size_t size);

}  // namespace plovex
