// The IMDCT one subband at a time, which the tests hold the whole-granule transform to (defined
// in decoder/layer3_imdct.cpp).
#pragma once

#include "decoder/layer3_imdct.h"

namespace plovex {

// Transforms subband sb of spectrum[ch] with blockType 0..3, adds the stored overlap, keeps the
// new one and writes synthesisInput[sb].
void ImdctSubband(DecoderState& state, int blockType, int sb, int ch);
// A subband of zeros: the stored overlap goes out, and the overlap becomes zero.
void PassOverlap(DecoderState& state, int sb, int ch);

}  // namespace plovex
