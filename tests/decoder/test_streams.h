// Small hand-made MPEG audio byte streams for the decoder tests.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder/frame_header.h"

namespace plovex::testing {

struct HeaderBits {
  int syncLowBit = 1, id = 1, layer = 2, protectionBit = 1, bitrateIndex = 9, samplingFrequency = 0;
  int paddingBit = 0, privateBit = 0, mode = 0, modeExtension = 0, copyright = 0, original = 0;
  int emphasis = 0;
};

// The sync pattern supplies 11 bits and the calls to put add 21 more, so w ends up exactly full
// and the calls must stay in this order. The default HeaderBits give the bytes FF FD 90 00.
inline void AppendHeader(std::vector<uint8_t>& out, const HeaderBits& h) {
  uint32_t w = 0x7FFu;
  auto put = [&w](int bits, int value) {
    // The mask cuts a value to its field's width, so one too large cannot spill into the fields
    // before it.
    w = (w << bits) | (static_cast<uint32_t>(value) & ((1u << bits) - 1));
  };
  put(1, h.syncLowBit);
  put(1, h.id);
  put(2, h.layer);
  put(1, h.protectionBit);
  put(4, h.bitrateIndex);
  put(2, h.samplingFrequency);
  put(1, h.paddingBit);
  put(1, h.privateBit);
  put(2, h.mode);
  put(2, h.modeExtension);
  put(1, h.copyright);
  put(1, h.original);
  put(2, h.emphasis);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
}

inline FrameHeader ToFrameHeader(const HeaderBits& b) {
  FrameHeader h;
  h.syncLowBit = b.syncLowBit;
  h.id = b.id;
  h.layer = b.layer;
  h.protectionBit = b.protectionBit;
  h.bitrateIndex = b.bitrateIndex;
  h.samplingFrequency = b.samplingFrequency;
  h.paddingBit = b.paddingBit;
  h.mode = b.mode;
  h.modeExtension = b.modeExtension;
  return h;
}

// A whole frame: the header followed by zero bytes up to its length.
inline void AppendFrame(std::vector<uint8_t>& out, const HeaderBits& h) {
  const size_t begin = out.size();
  AppendHeader(out, h);
  const FrameHeader fh = ToFrameHeader(h);
  // The length is counted from begin, so it includes the four header bytes and leaves earlier
  // frames in out alone. The padding byte is added to FrameLength separately.
  out.resize(begin + FrameLength(fh) + h.paddingBit, 0);
}

}  // namespace plovex::testing
