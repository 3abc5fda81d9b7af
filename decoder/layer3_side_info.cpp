/*
 * Sizes the side information of a frame and unpacks it into state.sideInfo, from which the scale
 * factor and stereo stages take their widths, gains and block types. ReadSideInfo parses a
 * zero-padded copy of state.headerBuffer front to back, so the order of the reads is the order of
 * the fields in the stream and must not change.
 */
#include "decoder/layer3_side_info.h"

#include <cstring>

#include "decoder/frame_sync.h"

namespace plovex {

int SideInfoBytes(const FrameHeader& header) {
  const bool mono = header.mode == 3;
  if (header.id == 1) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

void ReadSideInfo(DecoderState& state, const FrameHeader& header) {
  const int bytes = SideInfoBytes(header);
  InputWindow& in = *state.input;
  if (in.start + in.length - in.readPos >= bytes) {
    std::memcpy(state.headerBuffer, in.readPos, static_cast<size_t>(bytes));
    in.readPos += bytes;
  }
  state.headerBitPos = 0;

  SideInfo& si = state.sideInfo;
  const int channels = header.mode == 3 ? 1 : 2;
  const bool mpeg1 = header.id == 1;
  const int granules = mpeg1 ? 2 : 1;
  // ReadHeaderBits' reads from a local copy and a position in a register: each field is the
  // bits of the 64-bit big-endian word at its byte (every field of the side information starts
  // within the 32 bytes; the copy's bytes after the buffer's 35 are zeros).
  uint8_t copy[40] = {};
  std::memcpy(copy, state.headerBuffer, sizeof(state.headerBuffer));
  uint32_t pos = 0;
  // The shift by pos & 7 leaves at least 57 valid bits, ample for the widest field of 12. At pos =
  // 9 the word starts at byte 1 and moves left by one. n must be at least 1, since shifting by 64
  // is undefined.
  auto bits = [&](int n) {
    uint64_t w;
    std::memcpy(&w, copy + (pos >> 3), 8);
    w = __builtin_bswap64(w) << (pos & 7);
    pos += static_cast<uint32_t>(n);
    return static_cast<int32_t>(w >> (64 - n));
  };

  si.main_data_begin = bits(mpeg1 ? 9 : 8);
  if (mpeg1) {
    bits(channels == 1 ? 5 : 3);  // private bits
    for (int ch = 0; ch < channels; ++ch) {
      for (int band = 0; band < 4; ++band) si.scfsi[ch][band] = bits(1);
    }
  } else {
    bits(channels == 1 ? 1 : 2);
  }
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      si.part2_3_length[gr][ch] = bits(12);
      si.big_values[gr][ch] = bits(9);
      si.global_gain[gr][ch] = bits(8);
      si.scalefac_compress[gr][ch] = bits(mpeg1 ? 4 : 9);
      si.window_switching_flag[gr][ch] = bits(1);
      // Both branches consume 22 bits, so a channel's part of a granule has a fixed size, 59 bits
      // for MPEG-1. With two channels that makes 9 + 3 + 8 + 4 * 59 = 256 bits, the 32 bytes of
      // SideInfoBytes.
      if (si.window_switching_flag[gr][ch]) {
        si.block_type[gr][ch] = bits(2);
        si.mixed_block_flag[gr][ch] = bits(1);
        si.table_select[gr][ch][0] = bits(5);
        si.table_select[gr][ch][1] = bits(5);
        si.table_select[gr][ch][2] = 0;
        for (int w = 0; w < 3; ++w) si.subblock_gain[gr][ch][w] = bits(3);
      } else {
        si.block_type[gr][ch] = 0;
        si.mixed_block_flag[gr][ch] = 0;
        for (int r = 0; r < 3; ++r) si.table_select[gr][ch][r] = bits(5);
        si.region0_count[gr][ch] = bits(4);
        si.region1_count[gr][ch] = bits(3);
      }
      if (mpeg1) {
        si.preflag[gr][ch] = bits(1);
      } else {
        // The lower sampling frequencies send no preflag bit. ReadLowerRates sets the flag again
        // and clears it for an intensity channel, where scalefac_compress is split differently.
        si.preflag[gr][ch] = si.scalefac_compress[gr][ch] >= 500 ? 1 : 0;
      }
      si.scalefac_scale[gr][ch] = bits(1);
      si.count1table_select[gr][ch] = bits(1);
    }
  }
  state.headerBitPos = static_cast<int32_t>(pos);
}

}  // namespace plovex
