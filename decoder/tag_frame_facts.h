// What the tag frame at the start of a Layer III stream tells about the file, in one record for
// the File Info box: constant or variable bitrate, frame count, the true length and average
// bitrate, and the encoder's extension (its name, delay and padding, ReplayGain, checksum).
#pragma once

#include <cstdint>

#include "decoder/lame_tag.h"

namespace plovex {

struct TagFrameFacts {
  int32_t found = 0;        // the stream opens with a Xing, Info or VBRI tag frame
  int32_t kind = 0;         // VBR_XING (also "Info") or VBR_VBRI
  int32_t variable = 0;     // variable bitrate: a "Xing" or VBRI frame, or the encoder says so
  int32_t frames = 0;       // audio frames counted (the tag frame not among them); 0 if not given
  int64_t bytes = 0;        // bytes counted from the tag frame on; 0 if not given
  int32_t sampleRate = 0;   // of the stream
  int64_t samples = 0;      // per channel: the encoder's input when delay and padding are known
                            // (the extension's checksum holds), else the counted frames' samples
  double seconds = 0;       // samples / sampleRate
  int32_t averageKbps = 0;  // the counted bytes over the counted frames' time; 0 without both
  LameTag lame;             // present = 0 when the frame has no encoder extension
};

// Reads the facts from the stream's bytes (the audio, after any leading ID3v2 tags). False (out
// reset) when the stream does not open as a playable stream with a tag frame first.
bool ReadTagFrameFacts(const uint8_t* audio, int32_t length, TagFrameFacts* out);

}  // namespace plovex
