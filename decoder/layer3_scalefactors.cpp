/*
 * Unpacks one channel's scale factors for a granule from the main data reservoir into
 * state.scalefacLong and state.scalefacShort, which later lower the gain of each band.
 * ReadScaleFactors picks the reader by header.id; both draw bits from one MainBits that starts at
 * state.mainBitPos, and the position is stored back afterwards. Calls must therefore follow the
 * stream's order, with the side information already read, and an MPEG-1 second granule may reuse
 * what the first one left in state.
 */
#include "decoder/layer3_scalefactors.h"

#include <cstring>

#include "decoder/layer3_bands.h"
#include "decoder/reservoir.h"

namespace plovex {

namespace {

void ReadMpeg1(DecoderState& state, int gr, int ch, MainBits& r) {
  const SideInfo& si = state.sideInfo;
  const int compress = si.scalefac_compress[gr][ch];
  const int slen1 = SLEN_TABLE[0][compress];
  const int slen2 = SLEN_TABLE[1][compress];
  int32_t* l = state.scalefacLong[gr][ch];
  int32_t(*s)[3] = state.scalefacShort[gr][ch];
  if (si.window_switching_flag[gr][ch] && si.block_type[gr][ch] == 2) {
    std::memset(l, 0, sizeof(state.scalefacLong[gr][ch]));
    std::memset(s, 0, sizeof(state.scalefacShort[gr][ch]));
    int firstShort = 0;
    if (si.mixed_block_flag[gr][ch]) {
      // A mixed block takes long bands 0-7 and then short bands 3-11 in three windows, 8 + 9 * 3 =
      // 35 values in all.
      for (int b = 0; b < 8; ++b) l[b] = r.Read(slen1);
      firstShort = 3;
    }
    for (int b = firstShort; b < 12; ++b) {
      const int width = b < 6 ? slen1 : slen2;
      for (int w = 0; w < 3; ++w) s[b][w] = r.Read(width);
    }
    return;
  }
  static constexpr int GROUP_FIRST[5] = {0, 6, 11, 16, 21};
  for (int g = 0; g < 4; ++g) {
    const int width = g < 2 ? slen1 : slen2;
    // A shared group consumes no bits. Granule 0 has nothing earlier in the frame to share, so its
    // scfsi flags are ignored.
    const bool copy = gr == 1 && si.scfsi[ch][g];
    for (int b = GROUP_FIRST[g]; b < GROUP_FIRST[g + 1]; ++b) {
      l[b] = copy ? state.scalefacLong[0][ch][b] : r.Read(width);
    }
  }
  // Band 21 has no transmitted factor, yet BuildLayout looks it up like the other long bands, so
  // it must be zero.
  l[21] = 0;
}

void ReadLowerRates(DecoderState& state, int ch, MainBits& r) {
  SideInfo& si = state.sideInfo;
  const int compress = si.scalefac_compress[0][ch];
  const bool intensityChannel = ch == 1 && (state.header.modeExtension & 1);
  int slen[4] = {0, 0, 0, 0};
  int row;
  if (intensityChannel) {
    const int x = compress >> 1;
    // Entry 21 lies past the band limits and carries the scale bit to JointStereo; the loop that
    // resets the limits below stops at 20 to keep it.
    state.intensityLimits[21] = compress & 1;  // intensity_scale
    si.preflag[0][ch] = 0;
    if (x < 180) {
      // With compress = 301, x is 150 and the widths come out as 4, 1 and 0.
      slen[0] = x / 36;
      slen[1] = (x % 36) / 6;
      slen[2] = (x % 36) % 6;
      row = 3;
    } else if (x < 244) {
      const int y = x - 180;
      slen[0] = (y % 64) / 16;
      slen[1] = (y % 16) / 4;
      slen[2] = y % 4;
      row = 4;
    } else {
      // 510 and 511 (x = 255) define no widths: read nothing, and every position is illegal.
      const int y = x - 244;
      if (x < 255) {
        slen[0] = y / 3;
        slen[1] = y % 3;
      }
      row = 5;
    }
  } else if (compress < 400) {
    // For example, 310 >> 4 = 19 gives widths 3 and 4, and the low four bits, 6, give 1 and 2.
    slen[0] = (compress >> 4) / 5;
    slen[1] = (compress >> 4) % 5;
    slen[2] = (compress & 15) >> 2;
    slen[3] = compress & 3;
    si.preflag[0][ch] = 0;
    row = 0;
  } else if (compress < 500) {
    const int y = compress - 400;
    slen[0] = (y >> 2) / 5;
    slen[1] = (y >> 2) % 5;
    slen[2] = y & 3;
    si.preflag[0][ch] = 0;
    row = 1;
  } else {
    const int y = compress - 500;
    slen[0] = y / 3;
    slen[1] = y % 3;
    si.preflag[0][ch] = 1;
    row = 2;
  }

  const bool shortBlock = si.window_switching_flag[0][ch] && si.block_type[0][ch] == 2;
  const bool mixed = shortBlock && si.mixed_block_flag[0][ch];
  const int kind = !shortBlock ? 0 : (mixed ? 2 : 1);
  const int8_t* counts = PARTITION_TABLE[row][kind];

  int32_t* l = state.scalefacLong[0][ch];
  int32_t(*s)[3] = state.scalefacShort[0][ch];
  std::memset(l, 0, sizeof(state.scalefacLong[0][ch]));
  std::memset(s, 0, sizeof(state.scalefacShort[0][ch]));
  int32_t* limits = state.intensityLimits;
  if (intensityChannel) {
    // Bands that carry no scale factor (the top ones) have no illegal position.
    for (int i = 0; i < 21; ++i) limits[i] = -1;
  }

  if (kind == 0) {
    int band = 0;
    for (int p = 0; p < 4; ++p) {
      for (int k = 0; k < counts[p] && band < 21; ++k, ++band) {
        l[band] = r.Read(slen[p]);
        // The largest value that fits the width marks an illegal position: 3 bits give 7, for
        // which JointStereo does not apply intensity.
        if (intensityChannel) limits[band] = (1 << slen[p]) - 1;
      }
    }
    return;
  }
  // Short and mixed blocks: counts are per window, three per band. A mixed block's first six
  // scale factors are long bands 0-5; the rest continue with short band 3.
  int longBand = 0;
  int shortBand = kind == 2 ? 3 : 0;
  int window = 0;
  for (int p = 0; p < 4; ++p) {
    for (int k = 0; k < counts[p]; ++k) {
      if (kind == 2 && longBand < 6) {
        l[longBand] = r.Read(slen[p]);
        if (intensityChannel) limits[longBand] = (1 << slen[p]) - 1;
        ++longBand;
        continue;
      }
      if (shortBand >= 12) continue;  // never with the standard's counts
      s[shortBand][window] = r.Read(slen[p]);
      // The offset 6 matches limitIndex in BuildLayout and stays clear of a mixed block's long
      // bands 0-5; the highest index is 6 + 11 = 17.
      if (intensityChannel) limits[6 + shortBand] = (1 << slen[p]) - 1;
      if (++window == 3) {
        window = 0;
        ++shortBand;
      }
    }
  }
}

}  // namespace

int ReadScaleFactors(DecoderState& state, int gr, int ch) {
  const uint32_t start = static_cast<uint32_t>(state.mainBitPos);
  MainBits r{state.mainDataReservoir, start};
  if (state.header.id == 1) {
    ReadMpeg1(state, gr, ch, r);
  } else {
    ReadLowerRates(state, ch, r);
  }
  state.mainBitPos = r.Wrapped();
  return static_cast<int>(r.pos - start);
}

}  // namespace plovex
