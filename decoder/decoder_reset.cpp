/*
 * Puts one decoder's stream-dependent state back to silence and zero positions in place, keeping
 * the Layer III tables and their ready flag so nothing is rebuilt.
 */
#include "decoder/decoder_reset.h"

#include <cstring>

namespace plovex {

void ResetDecoder(DecoderState& state, bool clearReservoir) {
  state.mainBitPos = 0;
  state.priming = 1;
  state.primedBytes = 0;
  if (clearReservoir) state.reservoirFill = 0;
  // sizeof covers the whole buffer only while these members are arrays; for a pointer it would
  // give the pointer's size.
  std::memset(state.pcmGranule, 0, sizeof state.pcmGranule);
  // Holds the previous granule's tail, which would otherwise be added into the first granule after
  // a seek.
  std::memset(state.overlapBuffer, 0, sizeof state.overlapBuffer);
  std::memset(state.synthesisInput, 0, sizeof state.synthesisInput);
  // synthesisFirst keeps its value: with every slot zero, any starting slot gives silence.
  std::memset(state.synthesisHistory, 0, sizeof state.synthesisHistory);
  std::memset(state.synthesisRow0, 0, sizeof state.synthesisRow0);
  std::memset(state.historyIndex, 0, sizeof state.historyIndex);
  std::memset(state.historyPhase, 0, sizeof state.historyPhase);
  std::memset(state.quantized, 0, sizeof state.quantized);
  std::memset(state.spectrum, 0, sizeof state.spectrum);
  std::memset(state.scalefacLong, 0, sizeof state.scalefacLong);
  std::memset(state.scalefacShort, 0, sizeof state.scalefacShort);
  std::memset(state.decodedLines, 0, sizeof state.decodedLines);
  std::memset(state.subbandCount, 0, sizeof state.subbandCount);
  std::memset(state.intensityLimits, 0, sizeof state.intensityLimits);
  std::memset(state.headerBuffer, 0, sizeof state.headerBuffer);
  state.headerBitPos = 0;
}

}  // namespace plovex
