// The encoder's extension of a Xing or Info tag frame, as LAME (and encoders that follow it)
// writes it right after the Xing fields: the encoder's name and version, how it encoded, the
// ReplayGain it measured, how many samples it put in front of the audio (encoder delay) and
// after it (padding), and a checksum of the tag frame up to that checksum. The delay and padding
// are what playing a file without a gap needs; they are trusted only when the checksum holds.
#pragma once

#include <cstdint>

namespace plovex {

// How the encoder chose its bitrates (the low four bits of the tag's method byte).
enum : int32_t {
  LAME_METHOD_UNKNOWN = 0,
  LAME_METHOD_CBR = 1,
  LAME_METHOD_ABR = 2,
  LAME_METHOD_VBR_RH = 3,  // 3..6 are variable bitrates
  LAME_METHOD_VBR_MTRH = 4,
  LAME_METHOD_VBR_RH2 = 5,
  LAME_METHOD_VBR_MT = 6,
  LAME_METHOD_CBR_TWO_PASS = 8,
  LAME_METHOD_ABR_TWO_PASS = 9,
};

// Facts of the extension, for playback and for the File Info box.
struct LameTag {
  int32_t present = 0;    // the extension is there (its checksum may still be wrong)
  int32_t crcOk = 0;      // its checksum holds: the fields below can be trusted
  char encoder[10] = {};  // e.g. "LAME3.100", always terminated; printable characters only
  int32_t revision = 0;   // the tag's own version (0 or 1)
  int32_t method = LAME_METHOD_UNKNOWN;
  int32_t lowpassHz = 0;  // 0 when not given
  float peak = 0.0f;      // the loudest sample as a fraction of full scale; 0 when not measured
  // ReplayGain in dB: track ("radio") and album ("audiophile"); each only when its has-flag is 1.
  int32_t hasTrackGain = 0;
  float trackGainDb = 0.0f;
  int32_t hasAlbumGain = 0;
  float albumGainDb = 0.0f;
  int32_t encoderDelay = 0;  // samples the encoder put in front of the audio
  int32_t padding = 0;       // samples it added after the audio to fill the last frame
  int32_t bitrateKbps = 0;   // the target (ABR) or minimum (VBR) or constant bitrate; 255 = 255+
  uint32_t musicBytes = 0;   // bytes of the stream from the tag frame to the end of the audio
  uint16_t musicCrc = 0;
  uint16_t tagCrc = 0;
};

// The size of the extension in bytes.
inline constexpr int32_t LAME_TAG_BYTES = 36;

// Reads the extension that starts `at` bytes into the tag frame `frame` of frameBytes bytes.
// False (out reset) when it does not fit or does not start with an encoder name of printable
// characters; true otherwise, with out->crcOk telling whether the checksum over the frame's
// bytes up to the checksum field holds.
bool ReadLameTag(const uint8_t* frame, int32_t frameBytes, int32_t at, LameTag* out);

// The checksum the extension uses (CRC-16, polynomial 0x8005 reflected, starting from 0).
uint16_t LameCrc16(const uint8_t* bytes, int32_t count);

// True for a method that varies the bitrate from frame to frame (ABR and VBR).
bool LameVariableBitrate(int32_t method);

}  // namespace plovex
