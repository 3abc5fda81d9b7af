// Placeholder until the Layer III decoder lands: a Layer III frame decodes to nothing.
#include "decoder/layer3_frame.h"

namespace plovex {

int DecodeLayer3Frame(DecoderState&, const FrameHeader&, int) {
  return 0;
}

}  // namespace plovex
