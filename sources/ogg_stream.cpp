/*
 * Names the codec of an Ogg stream from its first bytes, and opens a stream of a given format by
 * handing the caller's reader to the Vorbis or Opus opener.
 */
#include "sources/ogg_stream.h"

#include <cstring>
#include <string_view>

#include "sources/format_sources.h"

namespace plovex {

namespace {

// The first bytes of the first packet of the codecs an Ogg stream may carry.
struct OggCodec {
  std::string_view magic;
  const char* name;
};
// Matched as prefixes of the first packet. One literal is split after its hex escape because the F
// that follows would be read as another hex digit.
constexpr OggCodec OGG_CODECS[] = {
    {"\x01vorbis", "Vorbis"},
    {"OpusHead", "Opus"},
    {"\x7f"
     "FLAC",
     "FLAC"},
    {"fLaC", "FLAC"},
    {"Speex   ", "Speex"},
    {"\x80theora", "Theora"},
    {"fishead", "Skeleton"},
    {"CELT    ", "CELT"},
    {"\x80kate", "Kate"},
    {"PCM     ", "PCM"},
    {"BBCD", "Dirac"},
    {"OVP80", "VP8"},
};

}  // namespace

std::string OggCodecName(const uint8_t* b, size_t size) {
  // An Ogg page header has 27 fixed bytes, the last counting the segment table's entries: with one
  // entry the packet starts at byte 28.
  if (size < 27 || std::memcmp(b, "OggS", 4) != 0) return "";
  // The first packet follows the page header and its segment table.
  const size_t packet = 27 + size_t{b[26]};
  if (packet > size) return "";
  const std::string_view body(reinterpret_cast<const char*>(b + packet), size - packet);
  for (const OggCodec& c : OGG_CODECS) {
    if (body.substr(0, c.magic.size()) == c.magic) return c.name;
  }
  return "";
}

std::unique_ptr<OggStreamSource> OpenOggStream(SourceFormat format, OggStreamRead read,
                                               void* context, std::string* error) {
  // The openers write through error unchecked, so a null one is pointed at a local string.
  std::string ignored;
  if (!error) error = &ignored;
  switch (format) {
    case SourceFormat::VORBIS:
      return OpenVorbisStream(read, context, error);
    case SourceFormat::OPUS:
      return OpenOpusStream(read, context, error);
    default:
      *error = "not an Ogg Vorbis or Ogg Opus stream";
      return nullptr;
  }
}

}  // namespace plovex
