// Layer III requantization into the spectrum, middle/side and intensity stereo, the downmix, the
// short-block order, and alias reduction.
#pragma once

#include "decoder/decoder_state.h"

namespace plovex {

// Requantizes and orders one channel and sets its subband count.
void ProcessChannel(DecoderState& state, int gr, int ch);
// Middle/side and intensity stereo for both channels (mode 1 with a modeExtension).
void ProcessJointStereo(DecoderState& state, int gr);
// Decodes both channels as the frame says and leaves their mean in spectrum[0]. When the two
// channels' block types differ it returns false and leaves both: they are mixed after the IMDCT.
bool ProcessDownmix(DecoderState& state, int gr);
// Alias reduction of spectrum[ch]: all 31 subband boundaries for long blocks, the boundary
// between subbands 0 and 1 for a mixed block, none for pure short blocks.
void ReduceAliasing(DecoderState& state, int gr, int ch);

}  // namespace plovex
