// Arbitrary bytes as the first frame of a stream: the tag frame reader with every header the
// first four bytes can spell, then seek positions for frames all over the counted range. The
// frame is the fuzzer's buffer itself, so any read past it is caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "decoder/vbr_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovex;
  if (size < 4 || size > (1 << 16)) return 0;
  FrameHeader h;
  h.syncLowBit = (data[1] >> 4) & 1;
  h.id = (data[1] >> 3) & 1;
  h.layer = (data[1] >> 1) & 3;
  h.protectionBit = data[1] & 1;
  h.bitrateIndex = data[2] >> 4;
  h.samplingFrequency = (data[2] >> 2) & 3;
  h.paddingBit = (data[2] >> 1) & 1;
  h.mode = data[3] >> 6;
  // Only headers a search could accept reach the reader.
  if (h.layer == 0 || h.bitrateIndex == 15 || h.samplingFrequency == 3) return 0;
  if (h.syncLowBit == 0 && (h.id != 0 || h.layer != 1 || h.bitrateIndex > 8)) return 0;
  VbrHeader v;
  if (!ReadVbrHeader(data, static_cast<int64_t>(size), h, &v)) return 0;
  volatile int64_t sink = static_cast<int64_t>(VbrSeconds(v, h) * 1000);
  const int64_t frames = v.frames;
  const int64_t at[] = {-1,         0,      1,          frames / 3, frames / 2,
                        frames - 1, frames, frames + 1, INT32_MAX};
  for (int64_t f : at) {
    sink = sink + VbrSeekOffset(v, static_cast<int32_t>(std::min<int64_t>(f, INT32_MAX)));
  }
  (void)sink;
  return 0;
}
