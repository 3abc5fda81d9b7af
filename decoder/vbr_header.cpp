/*
 * Parses the tag frame into a VbrHeader and later turns that record into seek offsets and a
 * duration. ReadVbrHeader checks that the whole frame is available, then tries the Xing layout
 * and, if that fails, the VBRI one; each parser fills a local record and copies it out only on
 * success. The seek and length functions need nothing but the record and a frame header, and treat
 * a count of 0 as unknown.
 */
#include "decoder/vbr_header.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decoder/layer3_side_info.h"

namespace plovex {

namespace {

constexpr uint32_t XING_FRAMES = 1;
constexpr uint32_t XING_BYTES = 2;
constexpr uint32_t XING_TOC = 4;
constexpr uint32_t XING_QUALITY = 8;
constexpr int32_t TOC_ENTRIES = 100;
constexpr int32_t VBRI_AT = 4 + 32;  // after the header and 32 bytes, whatever the version
constexpr int32_t VBRI_FIELDS = 26;

uint32_t Big(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// MPEG-1 frames carry two granules of 576 samples, the lower-rate versions one.
int32_t SamplesPerFrame(const FrameHeader& h) {
  return h.id == 1 ? 1152 : 576;
}

bool ReadXing(const uint8_t* frame, int32_t frameBytes, const FrameHeader& h, VbrHeader* out) {
  // Right after the side information; encoders that protect the tag frame write it there as
  // if the CRC word were not there, others after it.
  const auto isTag = [&](int32_t at) {
    // The 8 bytes are the identifier and the flags word, so the flags can be read without another
    // check.
    return at + 8 <= frameBytes &&
           (std::memcmp(frame + at, "Xing", 4) == 0 || std::memcmp(frame + at, "Info", 4) == 0);
  };
  int32_t at = 4 + SideInfoBytes(h);
  if (!isTag(at)) {
    if (h.protectionBit != 0 || !isTag(at + 2)) return false;
    at += 2;
  }
  const uint32_t flags = Big(frame + at + 4, 4);
  VbrHeader v;
  v.info = std::memcmp(frame + at, "Info", 4) == 0 ? 1 : 0;
  at += 8;
  v.kind = VBR_XING;
  v.frameBytes = frameBytes;
  if (flags & XING_FRAMES) {
    if (at + 4 > frameBytes) return false;
    const uint32_t frames = Big(frame + at, 4);
    // A count too large for int32_t is treated as not given, while the fields after it are still
    // read.
    v.frames = frames <= INT32_MAX ? static_cast<int32_t>(frames) : 0;
    at += 4;
  }
  if (flags & XING_BYTES) {
    if (at + 4 > frameBytes) return false;
    v.bytes = Big(frame + at, 4);
    at += 4;
  }
  if (flags & XING_TOC) {
    if (at + TOC_ENTRIES > frameBytes) return false;
    std::memcpy(v.toc, frame + at, TOC_ENTRIES);
    // A table that goes backwards places nothing reliably; the counts still serve.
    v.hasToc = std::is_sorted(v.toc, v.toc + TOC_ENTRIES) ? 1 : 0;
    at += TOC_ENTRIES;
  }
  // The quality value is not kept, but its bytes must be skipped for the extension to be found.
  if (flags & XING_QUALITY) at += 4;
  // The encoder's extension follows the fields; a frame without one is still a tag frame.
  ReadLameTag(frame, frameBytes, at, &v.lame);
  *out = v;
  return true;
}

bool ReadVbri(const uint8_t* frame, int32_t frameBytes, VbrHeader* out) {
  if (VBRI_AT + VBRI_FIELDS > frameBytes || std::memcmp(frame + VBRI_AT, "VBRI", 4) != 0)
    return false;
  const uint8_t* p = frame + VBRI_AT;
  VbrHeader v;
  v.kind = VBR_VBRI;
  v.frameBytes = frameBytes;
  v.bytes = Big(p + 10, 4);
  const uint32_t frames = Big(p + 14, 4);
  v.frames = frames <= INT32_MAX ? static_cast<int32_t>(frames) : 0;
  v.tableEntries = static_cast<int32_t>(Big(p + 18, 2));
  v.scale = static_cast<int32_t>(Big(p + 20, 2));
  v.entryBytes = static_cast<int32_t>(Big(p + 22, 2));
  v.framesPerEntry = static_cast<int32_t>(Big(p + 24, 2));
  const int32_t tableAt = VBRI_AT + VBRI_FIELDS;
  // Two 16-bit factors can exceed 32 bits (65535 * 65535), hence the 64-bit product.
  const int64_t tableBytes = int64_t{v.tableEntries} * v.entryBytes;
  const bool tableFits = v.entryBytes >= 1 && v.entryBytes <= 4 &&
                         tableAt + tableBytes <= frameBytes && tableBytes <= VBR_TABLE_BYTES;
  if (tableFits && v.framesPerEntry > 0 && v.scale > 0) {
    std::memcpy(v.table, frame + tableAt, static_cast<size_t>(tableBytes));
  } else {
    // Without a usable table, VbrSeekOffset falls back to sharing the byte count evenly.
    v.tableEntries = 0;
  }
  *out = v;
  return true;
}

}  // namespace

bool ReadVbrHeader(const uint8_t* frame, int64_t available, const FrameHeader& h, VbrHeader* out) {
  *out = VbrHeader{};
  if (h.layer != 1 || SampleRate(h) == 0 || BitrateKbps(h) == 0) return false;
  const int32_t frameBytes = FrameLength(h) + h.paddingBit;
  // Both parsers check their reads against frameBytes alone, so the whole frame has to be there.
  if (available < frameBytes) return false;
  return ReadXing(frame, frameBytes, h, out) || ReadVbri(frame, frameBytes, out);
}

int64_t VbrSeekOffset(const VbrHeader& v, int32_t frame) {
  if (v.kind == VBR_NONE || v.frames <= 0) return -1;
  const int32_t f = std::clamp(frame, 0, v.frames);
  int64_t offset = -1;
  if (v.kind == VBR_XING && v.hasToc && v.bytes > v.frameBytes) {
    // The table counts the audio: 0 is the first frame after the tag frame, 256 the end.
    const double percent = 100.0 * f / v.frames;
    // Frame 255 of 1000 is at 25.5 percent: with toc[25] = 60 and toc[26] = 64 the position is 62,
    // or 62000 of 256000 audio bytes. The last frame count gives 100 percent, which is held to
    // entry 99 and interpolates fully to 256.
    const int i = std::min(static_cast<int>(percent), TOC_ENTRIES - 1);
    const double a = v.toc[i];
    const double b = i + 1 < TOC_ENTRIES ? v.toc[i + 1] : 256.0;
    const double at = a + (b - a) * (percent - i);
    offset = v.frameBytes +
             static_cast<int64_t>(at / 256.0 * static_cast<double>(v.bytes - v.frameBytes));
  } else if (v.kind == VBR_VBRI && v.tableEntries > 0) {
    const uint8_t* table = v.table;
    offset = v.frameBytes;
    int64_t first = 0;  // first frame of entry i
    for (int32_t i = 0; i < v.tableEntries; ++i, first += v.framesPerEntry) {
      const int64_t size = int64_t{Big(table + i * v.entryBytes, v.entryBytes)} * v.scale;
      // With 10 frames per entry, frame 25 takes entries 0 and 1 whole and half of entry 2. A
      // frame beyond the table never gets here, and the offset ends at the sum of all entries.
      if (f < first + v.framesPerEntry) {
        offset += static_cast<int64_t>(static_cast<double>(size) * static_cast<double>(f - first) /
                                       v.framesPerEntry);
        break;
      }
      offset += size;
    }
  } else if (v.bytes > v.frameBytes) {
    // Multiplying first keeps the precision; a 32-bit byte count times a 31-bit frame number still
    // fits in int64_t.
    offset = v.frameBytes + (v.bytes - v.frameBytes) * f / v.frames;
  }
  if (offset < 0) return -1;
  return std::max<int64_t>(offset, v.frameBytes);
}

double VbrSeconds(const VbrHeader& v, const FrameHeader& h) {
  const int32_t rate = SampleRate(h);
  if (v.frames <= 0 || rate == 0) return 0.0;
  return static_cast<double>(v.frames) * SamplesPerFrame(h) / rate;
}

}  // namespace plovex
