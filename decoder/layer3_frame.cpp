#include "decoder/layer3_frame.h"

#include <algorithm>
#include <cstring>

#include "decoder/layer3_bands.h"
#include "decoder/layer3_huffman.h"
#include "decoder/layer3_imdct.h"
#include "decoder/layer3_requantize.h"
#include "decoder/layer3_scalefactors.h"
#include "decoder/layer3_side_info.h"
#include "decoder/layer3_stereo.h"
#include "decoder/reservoir.h"
#include "decoder/synthesis.h"

namespace plovex {

namespace {

// A single-channel frame written to both channels: the second channel takes the first one's side
// information, so its block types follow.
void CopyChannelSideInfo(SideInfo& si) {
  for (int gr = 0; gr < 2; ++gr) {
    si.part2_3_length[gr][1] = si.part2_3_length[gr][0];
    si.big_values[gr][1] = si.big_values[gr][0];
    si.global_gain[gr][1] = si.global_gain[gr][0];
    si.scalefac_compress[gr][1] = si.scalefac_compress[gr][0];
    si.window_switching_flag[gr][1] = si.window_switching_flag[gr][0];
    si.block_type[gr][1] = si.block_type[gr][0];
    si.mixed_block_flag[gr][1] = si.mixed_block_flag[gr][0];
    for (int i = 0; i < 3; ++i) {
      si.table_select[gr][1][i] = si.table_select[gr][0][i];
      si.subblock_gain[gr][1][i] = si.subblock_gain[gr][0][i];
    }
    si.region0_count[gr][1] = si.region0_count[gr][0];
    si.region1_count[gr][1] = si.region1_count[gr][0];
    si.preflag[gr][1] = si.preflag[gr][0];
    si.scalefac_scale[gr][1] = si.scalefac_scale[gr][0];
    si.count1table_select[gr][1] = si.count1table_select[gr][0];
  }
}

// Alias reduction and IMDCT of one channel's granule into SynthesisInput.
void TransformChannel(DecoderState& state, int gr, int ch) {
  ReduceAliasing(state, gr, ch);
  const SideInfo& si = state.sideInfo;
  const bool switching = si.window_switching_flag[gr][ch] != 0;
  const int blockType = switching ? si.block_type[gr][ch] : 0;
  const bool halfRate = state.options.halfRate != 0;
  if (halfRate) std::fill(state.spectrum[ch] + 288, state.spectrum[ch] + 576, 0.0f);

  // With the mixed flag the two lowest subbands always take the normal window, whatever the
  // block type (the start and stop blocks around a mixed block carry the flag too).
  const int lowType = switching && si.mixed_block_flag[gr][ch] ? 0 : blockType;
  int n = state.subbandCount[ch];
  // Alias reduction of long blocks carries the top subband's values one subband up.
  if (blockType != 2) n += 1;
  n = std::min(n, halfRate ? 16 : 32);
  ImdctChannel(state, lowType, blockType, n, ch);
}

// Both channels of a granule into subband samples: the first one's are kept in `first` while the
// second one's are made in SynthesisInput.
void TransformBothChannels(DecoderState& state, int gr, float (&first)[32][18]) {
  TransformChannel(state, gr, 0);
  std::memcpy(first, state.synthesisInput, sizeof(first));
  TransformChannel(state, gr, 1);
}

// A downmix of two channels with different block types: both are transformed, each with the
// mixed overlap of the granule before, and their subband samples and new overlaps are averaged,
// so overlapBuffer[0] keeps holding the mono tail.
void TransformAndMix(DecoderState& state, int gr) {
  std::memcpy(state.overlapBuffer[1], state.overlapBuffer[0], sizeof(state.overlapBuffer[0]));
  alignas(32) float first[32][18];
  TransformBothChannels(state, gr, first);
  for (int sb = 0; sb < 32; ++sb) {
    for (int i = 0; i < 18; ++i) {
      state.synthesisInput[sb][i] = (state.synthesisInput[sb][i] + first[sb][i]) * 0.5f;
      state.overlapBuffer[0][sb][i] =
          (state.overlapBuffer[0][sb][i] + state.overlapBuffer[1][sb][i]) * 0.5f;
    }
  }
}

}  // namespace

void InitLayer3Tables(DecoderState& state) {
  InitPowerTable(state);
  InitImdctTables(state);
  state.layer3TablesReady = 1;
}

int DecodeLayer3Frame(DecoderState& state, const FrameHeader& header, int frameNumber) {
  (void)frameNumber;
  if (!state.layer3TablesReady) InitLayer3Tables(state);
  DecoderHooks& hooks = state.hooks;
  state.latchedQuality =
      hooks.extraHighQuality != nullptr && hooks.extraHighQuality(hooks.context) ? 1 : 0;
  state.header = header;
  const int frameChannels = header.mode == 3 ? 1 : 2;
  state.channelCount = frameChannels;

  // Nothing is touched when the frame is not all there: the caller waits for more data.
  const int sideBytes = SideInfoBytes(header);
  const int mainBytes = std::max(0, FrameLength(header) + header.paddingBit -
                                        (4 + sideBytes + (header.protectionBit ? 0 : 2)));
  const InputWindow& in = *state.input;
  if (in.start + in.length - in.readPos < sideBytes + mainBytes) return -1;

  ReadSideInfo(state, header);
  SideInfo& si = state.sideInfo;

  if (state.priming) {
    if (state.primedBytes < si.main_data_begin) {
      if (AppendMainData(state, mainBytes) != 0) return -1;
      state.primedBytes += mainBytes;
      return 0;
    }
    state.priming = 0;
    state.primedBytes = 0;
  }
  state.mainBitPos = ((state.reservoirFill - si.main_data_begin) & (RESERVOIR_RING - 1)) * 8;
  if (AppendMainData(state, mainBytes) != 0) return -1;

  const int rate = SampleRateIndex(header);
  state.longBandRow = LONG_BAND_ENDS[rate];
  state.shortBandRow = SHORT_BAND_ENDS[rate];

  // PCM keeps the channel count the stream opened with.
  const DecoderOptions& options = state.options;
  const bool downmix = frameChannels == 2 && (options.downmixMono || options.outChannels == 1);
  const bool duplicate = frameChannels == 1 && options.outChannels == 2 && !options.downmixMono;
  if (duplicate) CopyChannelSideInfo(si);

  const int granules = header.id == 1 ? 2 : 1;
  for (int gr = 0; gr < granules; ++gr) {
    if (frameChannels == 2) {
      // Both channels' scale factors first (each channel starts part2_3_length bits after the
      // one before), then their codes side by side.
      int32_t first[2];
      int part2[2];
      for (int ch = 0; ch < 2; ++ch) {
        const int32_t start = state.mainBitPos;
        part2[ch] = ReadScaleFactors(state, gr, ch);
        first[ch] = state.mainBitPos;
        state.mainBitPos = (start + si.part2_3_length[gr][ch]) & (RESERVOIR_RING * 8 - 1);
      }
      DecodeHuffmanBoth(state, gr, first, part2);
    } else {
      DecodeHuffman(state, gr, 0, ReadScaleFactors(state, gr, 0));
    }
    bool mixAfterTransform = false;
    if (downmix) {
      mixAfterTransform = !ProcessDownmix(state, gr);
      state.channelCount = mixAfterTransform ? 2 : 1;
    } else if (frameChannels == 2 && header.mode == 1 && header.modeExtension != 0) {
      ProcessJointStereo(state, gr);
    } else {
      for (int ch = 0; ch < frameChannels; ++ch) ProcessChannel(state, gr, ch);
    }
    if (duplicate) {
      std::memcpy(state.spectrum[1], state.spectrum[0], sizeof(state.spectrum[0]));
      state.subbandCount[1] = state.subbandCount[0];
      state.channelCount = 2;
    }

    if (hooks.dspSpectrum != nullptr) hooks.dspSpectrum(hooks.context, state);
    if (hooks.eqOn != nullptr && hooks.applyEqualizer != nullptr && hooks.eqOn(hooks.context)) {
      hooks.applyEqualizer(hooks.context, state, 3);
    }

    if (mixAfterTransform) {
      TransformAndMix(state, gr);
      state.channelCount = 1;
      Synthesize(state, 0);
    } else if (state.channelCount == 2) {
      // Both channels go through the filterbank in one call.
      alignas(32) float first[32][18];
      TransformBothChannels(state, gr, first);
      SynthesizePair(state, first[0], state.synthesisInput[0], 18);
    } else {
      TransformChannel(state, gr, 0);
      Synthesize(state, 0);
    }
    if (state.inSync && hooks.emitGranule != nullptr)
      hooks.emitGranule(hooks.context, state, 3, gr);
  }
  return 0;
}

}  // namespace plovex
