#include "decoder/lame_tag.h"

#include <cstring>

namespace plovex {

namespace {

constexpr int32_t ENCODER_CHARS = 9;

uint32_t Big(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// A ReplayGain field: 3 bits name (1 track, 2 album), 3 bits originator (0 = not set), a sign
// bit and the size in tenths of a dB.
void ReadGain(uint16_t field, LameTag* out) {
  const int name = field >> 13;
  const int originator = (field >> 10) & 7;
  const int tenths = field & 0x1FF;
  if (originator == 0 || (name != 1 && name != 2)) return;
  const float db = static_cast<float>((field & 0x200) ? -tenths : tenths) / 10.0f;
  if (name == 1) {
    out->hasTrackGain = 1;
    out->trackGainDb = db;
  } else {
    out->hasAlbumGain = 1;
    out->albumGainDb = db;
  }
}

}  // namespace

uint16_t LameCrc16(const uint8_t* bytes, int32_t count) {
  uint16_t crc = 0;
  for (int32_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; ++b)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

bool LameVariableBitrate(int32_t method) {
  return method >= LAME_METHOD_ABR && method != LAME_METHOD_CBR_TWO_PASS;
}

bool ReadLameTag(const uint8_t* frame, int32_t frameBytes, int32_t at, LameTag* out) {
  *out = LameTag{};
  if (at < 0 || at + LAME_TAG_BYTES > frameBytes) return false;
  const uint8_t* p = frame + at;
  // An encoder name: letters first, then printable characters (digits, points, blanks...).
  if (!((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) return false;
  LameTag t;
  for (int i = 0; i < ENCODER_CHARS; ++i) {
    if (p[i] < 0x20 || p[i] > 0x7E) {
      if (i < 4) return false;
      break;
    }
    t.encoder[i] = static_cast<char>(p[i]);
  }
  t.present = 1;
  t.revision = p[9] >> 4;
  t.method = p[9] & 0x0F;
  t.lowpassHz = p[10] * 100;
  // The peak is a fixed-point fraction with 23 bits after the point.
  t.peak = static_cast<float>(static_cast<double>(Big(p + 11, 4)) / 8388608.0);
  ReadGain(static_cast<uint16_t>(Big(p + 15, 2)), &t);
  ReadGain(static_cast<uint16_t>(Big(p + 17, 2)), &t);
  t.bitrateKbps = p[20];
  const uint32_t delays = Big(p + 21, 3);
  t.encoderDelay = static_cast<int32_t>(delays >> 12);
  t.padding = static_cast<int32_t>(delays & 0xFFF);
  t.musicBytes = Big(p + 28, 4);
  t.musicCrc = static_cast<uint16_t>(Big(p + 32, 2));
  t.tagCrc = static_cast<uint16_t>(Big(p + 34, 2));
  t.crcOk = LameCrc16(frame, at + 34) == t.tagCrc ? 1 : 0;
  *out = t;
  return true;
}

}  // namespace plovex
