// The tag frame that encoders of variable-bitrate Layer III files put first: a frame without audio
// whose main data holds a "Xing" or "Info" header (frame count, byte count, a table of contents
// of 100 byte positions) or a "VBRI" header (frame count, byte count, a table of byte sizes per
// group of frames). It gives the true length and where to seek, which the first frame's bitrate
// cannot give for a file whose bitrate changes.
#pragma once

#include <cstdint>

#include "decoder/frame_header.h"
#include "decoder/lame_tag.h"

namespace plovex {

enum : int32_t { VBR_NONE = 0, VBR_XING = 1, VBR_VBRI = 2 };

// Room for the largest VBRI table a Layer III frame can hold (1441 bytes at 320 kbit/s, 32 kHz).
inline constexpr int32_t VBR_TABLE_BYTES = 1441;

struct VbrHeader {
  int32_t kind = VBR_NONE;
  int32_t info = 0;        // "Info" rather than "Xing": the encoder wrote a constant bitrate
  int32_t frameBytes = 0;  // the tag frame's own length, padding included
  int32_t frames = 0;      // audio frames after the tag frame; 0 when the header has no count
  int64_t bytes = 0;       // bytes of the stream from the tag frame on; 0 when not given
  // Xing: byte position of each percent of the playing time, in 256ths of the audio's bytes
  // (those after the tag frame).
  int32_t hasToc = 0;
  uint8_t toc[100] = {};
  // VBRI: entry i of the table is the size in bytes of frames framesPerEntry * i onwards,
  // divided by scale. The table lies inside the tag frame, so it is kept here whole.
  uint8_t table[VBR_TABLE_BYTES] = {};
  int32_t tableEntries = 0;
  int32_t entryBytes = 0;  // 1..4
  int32_t scale = 0;
  int32_t framesPerEntry = 0;
  // The encoder's extension after the Xing or Info fields (LAME's), when there is one.
  LameTag lame;
};

// Looks for a VBR header in the Layer III frame that starts at frame, whose header is h;
// available is how many bytes follow frame's first byte. True with out filled when the frame is a
// tag frame; false (out reset) otherwise, also for a header that does not fit in the frame.
bool ReadVbrHeader(const uint8_t* frame, int64_t available, const FrameHeader& h, VbrHeader* out);

// Where audio frame `frame` (0 = the first after the tag frame) begins, in bytes from the tag
// frame's first byte, as the header places it: the table of contents interpolated, or the byte
// count shared out evenly. Never before the end of the tag frame; the byte count (or the end of
// the table) for a frame at or past the count. -1 when the header has no frame count, or neither
// a table nor a byte count.
int64_t VbrSeekOffset(const VbrHeader& v, int32_t frame);

// The length in seconds (fractions kept) of the frames the header counts; 0 without a count.
double VbrSeconds(const VbrHeader& v, const FrameHeader& h);

}  // namespace plovex
