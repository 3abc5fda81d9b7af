// The decoded sources of the formats other than MPEG audio: FLAC through libFLAC, Ogg Vorbis
// through vorbisfile and Ogg Opus through opusfile. Each opens a file, tells its facts and hands
// out interleaved samples as floats on the 16-bit scale (-32768 .. 32767), mono or stereo (files
// of more channels are mixed down), which the player rounds to 16 bits with RoundToPcm16. A file's
// kind is chosen by its first bytes, never by its name. MPEG audio is not one of these: our own
// decoder walks its frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plovex {

enum class SourceFormat { UNKNOWN, MPEG, FLAC, VORBIS, OPUS };

// The format's short name for messages and File Info ("FLAC", "Ogg Vorbis", "Ogg Opus", ...).
const char* SourceFormatName(SourceFormat format);

// The kind of a file by its first bytes: "fLaC" (after any ID3v2 tags in front), or an Ogg page
// whose first packet is a Vorbis or an Opus head. MPEG for anything else that is not empty (the
// frame walk decides whether it is audio at all); UNKNOWN for an Ogg stream of another codec.
SourceFormat SniffFormat(const uint8_t* bytes, size_t size);
// The same for a file (its first bytes, and past long ID3v2 tags); UNKNOWN when it cannot be
// read.
SourceFormat SniffFile(const std::string& path);

struct SourceFacts {
  SourceFormat format = SourceFormat::UNKNOWN;
  int rate = 0;              // the rate the samples come out at
  int channels = 0;          // 1 or 2: what Read gives
  int fileChannels = 0;      // what the file holds
  int bits = 0;              // FLAC: bits per sample; 0 for the lossy formats
  int64_t totalFrames = -1;  // samples per channel, -1 when not known
  int nominalBitrate = 0;    // bits per second: the header's, or the average over the file
  std::string encoder;       // the vendor string
  std::string md5;           // FLAC: the audio's MD5 in hex, "" when the encoder left it out
  int preSkip = 0;           // Opus: samples the decoder drops at the start (already dropped)
  int outputGainQ8 = 0;      // Opus: the head's output gain in 1/256 dB (already applied)
  // The Vorbis comments, each "NAME=value" as stored.
  std::vector<std::string> comments;
};

class PcmSource {
 public:
  virtual ~PcmSource() = default;
  // The facts of the opened file; fixed from the open.
  virtual const SourceFacts& Facts() const = 0;
  // Decodes up to `frames` frames into out (frames x Facts().channels floats, interleaved).
  // Returns the frames written: fewer only at the end; 0 at the end; -1 on a fault in the data
  // that ends the stream (Error() says what).
  virtual int Read(float* out, int frames) = 0;
  // Moves so that the next Read starts at frame `frame` (0 is the first sample heard). False when
  // the file cannot seek there (the position is then unchanged, or at the end).
  virtual bool Seek(int64_t frame) = 0;
  // The last fault's text, "" when none.
  virtual std::string Error() const = 0;
};

// Opens the file by its content as one of the formats above. Null with *error set ("not a FLAC
// file: ...") when the file cannot be read, is not one of them or its library refuses it.
std::unique_ptr<PcmSource> OpenPcmSource(const std::string& path, std::string* error);

// Rounds to the nearest 16-bit value, ties to even, clipping to -32768 .. 32767 (NaN to -32768):
// the rule the MPEG decoder's synthesis uses.
void RoundToPcm16(const float* in, int16_t* out, size_t count);

// The value of the first comment NAME=value (name compared without case), "" when none.
std::string CommentValue(const std::vector<std::string>& comments, const char* name);

}  // namespace plovex
