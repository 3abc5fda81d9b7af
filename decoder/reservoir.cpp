#include "decoder/reservoir.h"

#include <cstring>

namespace plovex {

int AppendMainData(DecoderState& state, int count) {
  InputWindow& in = *state.input;
  const int64_t left = in.start + in.length - in.readPos;
  if (count < 0 || count > RESERVOIR_OVERRUN || left < count) return HEADER_NEED_DATA;
  uint8_t* ring = state.mainDataReservoir;
  const int32_t fill = state.reservoirFill;
  // Straight on, into the overrun area behind the ring if need be.
  std::memcpy(ring + fill, in.readPos, count);
  in.readPos += count;
  if (fill + count < RESERVOIR_RING) {
    // Refreshed whenever the append wrote any of the first eight bytes, not only from byte 0:
    // after a wrap that left the fill index at 1..7 the next append rewrites mirrored bytes.
    if (fill < 8) std::memcpy(ring + RESERVOIR_RING, ring, 8);
    state.reservoirFill = fill + count;
  } else {
    const int32_t over = fill + count - RESERVOIR_RING;
    std::memmove(ring, ring + RESERVOIR_RING, over);
    // The eight bytes after the ring repeat its first eight, so a 32- or 64-bit read near the
    // end continues at the start; with over >= 8 they already agree.
    if (over < 8) std::memcpy(ring + RESERVOIR_RING, ring, 8);
    state.reservoirFill = over;
  }
  return 0;
}

}  // namespace plovex
