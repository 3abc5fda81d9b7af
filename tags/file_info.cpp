#include "tags/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "decoder/frame_header.h"
#include "decoder/tag_frame_facts.h"
#include "decoder/vbr_header.h"
#include "platform/file_read.h"
#include "platform/text.h"
#include "tags/id3v2_tag.h"

namespace plovex {

namespace {

constexpr const char* MODE_NAMES[4] = {"Stereo", "Stereo", "2 Channel", "Mono"};
constexpr const char* EMPHASIS_NAMES[4] = {"None", "50/15 microsec", "Dunno", "CITT j.17"};

const char* YesNo(uint32_t bit) {
  return bit ? "Yes" : "No";
}

// A header the info box accepts: eleven sync bits, a real bitrate, a layer, a sampling rate, and
// not the reserved version (low sync bit clear with the version bit set).
bool ValidInfoHeader(uint32_t w) {
  const uint32_t bitrate = (w >> 12) & 15;
  return (w >> 21) == 0x7FF && bitrate != 0 && bitrate != 15 && ((w >> 17) & 3) != 0 &&
         ((w >> 10) & 3) != 3 && !(((w >> 20) & 1) == 0 && ((w >> 19) & 1) == 1);
}

FrameHeader HeaderFields(uint32_t w) {
  FrameHeader h;
  h.syncLowBit = (w >> 20) & 1;
  h.id = (w >> 19) & 1;
  h.layer = (w >> 17) & 3;
  h.protectionBit = (w >> 16) & 1;
  h.bitrateIndex = (w >> 12) & 15;
  h.samplingFrequency = (w >> 10) & 3;
  h.paddingBit = (w >> 9) & 1;
  h.privateBit = (w >> 8) & 1;
  h.mode = (w >> 6) & 3;
  h.modeExtension = (w >> 4) & 3;
  h.copyrightBit = (w >> 3) & 1;
  h.originalBit = (w >> 2) & 1;
  h.emphasis = w & 3;
  return h;
}

// Bytes per frame without padding. The player's frame length knows Layers II and III only; a
// Layer I frame is 12 slots of 4 bytes per 384 samples.
int64_t InfoFrameLength(const FrameHeader& h) {
  if (h.layer == 3) return static_cast<int64_t>(12000) * BitrateKbps(h) / SampleRate(h) * 4;
  return FrameLength(h);
}

void Append(std::string& text, const char* fmt, auto... args) {
  char line[128];
  std::snprintf(line, sizeof line, fmt, args...);
  text += line;
}

// The first 30 characters of the name after its last '/'.
std::string TitleFromName(std::string_view file) {
  const size_t slash = file.rfind('/');
  std::string_view last = slash == std::string_view::npos ? file : file.substr(slash + 1);
  size_t at = 0;
  for (int chars = 0; at < last.size() && chars < TAG_TEXT_LIMIT; ++chars) {
    ++at;
    while (at < last.size() && (static_cast<uint8_t>(last[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(last.substr(0, at));
}

// The facts of the encoder's tag frame after the header lines: its kind and what it counts, and
// what the encoder's extension (LAME's) says when its checksum holds.
void AppendTagFrame(std::string& text, const TagFrameFacts& facts, bool info,
                    ReplayGainValues gain) {
  const LameTag& lame = facts.lame;
  const bool trusted = lame.present && lame.crcOk;
  Append(text, "\r\nTag frame: %s, %s",
         facts.kind == VBR_VBRI ? "VBRI"
         : info                 ? "Info"
                                : "Xing",
         facts.variable ? "VBR" : "CBR");
  if (lame.present) {
    Append(text, "\r\nEncoder: %s%s", lame.encoder, lame.crcOk ? "" : " (tag CRC wrong)");
  }
  if (trusted) {
    Append(text, "\r\nDelay: %d, padding: %d samples", static_cast<int>(lame.encoderDelay),
           static_cast<int>(lame.padding));
    // The encoder's input: the frames' samples without the delay and padding it added.
    if (facts.samples > 0) Append(text, "\r\nTrue length: %.2f seconds", facts.seconds);
    AddLameReplayGain(lame, &gain);
  }
  if (gain.Any()) {
    text += "\r\nReplayGain:";
    const char* sep = " ";
    if (gain.hasTrackGain) {
      Append(text, "%strack %+.2f dB", sep, static_cast<double>(gain.trackGainDb));
      sep = ", ";
    }
    if (gain.hasTrackPeak) {
      Append(text, "%speak %.3f", sep, static_cast<double>(gain.trackPeak));
      sep = ", ";
    }
    if (gain.hasAlbumGain) {
      Append(text, "%salbum %+.2f dB", sep, static_cast<double>(gain.albumGainDb));
      sep = ", ";
    }
    if (gain.hasAlbumPeak)
      Append(text, "%salbum peak %.3f", sep, static_cast<double>(gain.albumPeak));
  }
}

}  // namespace

std::string MpegInfoText(std::string_view head, int64_t fileSize, const AudioPlace& place) {
  std::string text;
  Append(text, "Size: %lld bytes", static_cast<long long>(fileSize));
  const int64_t audioBytes = place.audioBytes >= 0 ? place.audioBytes : fileSize;
  const auto* b = reinterpret_cast<const uint8_t*>(head.data());
  // Offsets 0 through n - 5: a header that starts in the last four bytes is not looked at.
  for (size_t at = 0; at + 5 <= head.size(); ++at) {
    const uint32_t w = static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
                       static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
    if (!ValidInfoHeader(w)) continue;
    const FrameHeader h = HeaderFields(w);
    int64_t kbps = BitrateKbps(h);
    // The tag frame's facts as the decoder reads them for playing.
    TagFrameFacts facts;
    const bool tagFrame =
        h.layer == 1 && ReadTagFrameFacts(b + at, static_cast<int32_t>(head.size() - at), &facts) &&
        facts.frames > 0;
    VbrHeader vbr;
    if (tagFrame) ReadVbrHeader(b + at, static_cast<int64_t>(head.size() - at), h, &vbr);
    const double seconds = tagFrame ? VbrSeconds(vbr, h) : 0.0;
    // 64-bit sums: a file beyond 256 MB would overflow the size times 8 in 32 bits.
    int64_t length = audioBytes * 8 / (kbps * 1000);
    int64_t frames = audioBytes / InfoFrameLength(h);
    if (tagFrame && seconds > 0) {
      const int64_t bytes = vbr.bytes > 0 ? vbr.bytes : audioBytes - static_cast<int64_t>(at);
      length = static_cast<int64_t>(seconds);
      frames = vbr.frames;
      kbps = static_cast<int64_t>(static_cast<double>(bytes) * 8 / seconds / 1000 + 0.5);
    }
    Append(text, "\r\nLength: %lld seconds", static_cast<long long>(length));
    Append(text, "\r\nMPEG %d.%d layer %d", h.id ? 1 : 2, h.syncLowBit ? 0 : 5, 4 - h.layer);
    Append(text, "\r\n%dkbit, %lld frames", static_cast<int>(kbps), static_cast<long long>(frames));
    Append(text, "\r\n%dhz %s", SampleRate(h), MODE_NAMES[h.mode]);
    Append(text, "\r\nPrivate: %s", YesNo(h.privateBit));
    Append(text, "\r\nCRCs: %s", YesNo(!h.protectionBit));
    Append(text, "\r\nCopyrighted: %s", YesNo(h.copyrightBit));
    Append(text, "\r\nOriginal: %s", YesNo(h.originalBit));
    Append(text, "\r\nEmphasis: %s", EMPHASIS_NAMES[h.emphasis]);
    if (tagFrame) AppendTagFrame(text, facts, vbr.info != 0, place.gain);
    break;
  }
  if (place.id3v2Major > 0) {
    Append(text, "\r\nID3v2.%d tag: %lld bytes", place.id3v2Major,
           static_cast<long long>(place.id3v2Bytes));
  }
  if (place.id3v1) text += "\r\nID3v1 tag: Yes";
  return text;
}

FileInfo ReadFileInfo(std::string_view file) {
  FileInfo info;
  info.infoText = FILE_NOT_FOUND_TEXT;
  if (file.find("://") != std::string_view::npos) return info;
  const int fd = OpenRegularFile(std::string(file));
  if (fd < 0) return info;
  const int64_t size = OpenFileSize(fd);
  info.opened = true;
  // The audio starts after the ID3v2 tags in front, as the playlist finds it; a picture in the tag
  // is stepped over, not read.
  AudioPlace place;
  place.id3v2Bytes = LeadingTagsEnd(fd, size);
  if (place.id3v2Bytes > 0) {
    uint8_t h[4];
    if (ReadUpToAt(fd, 0, h, sizeof h) == sizeof h) place.id3v2Major = h[3];
    if (!ReadId3v2FromFile(fd, size, &info.v2)) info.v2 = Id3v2Fields{};
    Id3v2Tag whole;
    if (ReadId3v2TagFromFile(fd, size, &whole)) place.gain = ReplayGainFromId3v2(whole);
    info.id3v2Major = place.id3v2Major;
  }
  char record[ID3V1_SIZE];
  info.hasTag = size - place.id3v2Bytes >= ID3V1_SIZE &&
                ReadUpToAt(fd, size - ID3V1_SIZE, record, sizeof record) == sizeof record &&
                ParseTag(std::string_view(record, sizeof record), &info.tag);
  place.id3v1 = info.hasTag;
  place.audioBytes = size - place.id3v2Bytes - (info.hasTag ? ID3V1_SIZE : 0);
  char head[FILE_INFO_HEAD_BYTES];
  const size_t n = ReadUpToAt(fd, place.id3v2Bytes, head, sizeof head);
  info.infoText = MpegInfoText(std::string_view(head, n), size, place);
  close(fd);
  if (!info.hasTag) {
    info.tag = Id3v1Tag{};
    info.tag.title = TitleFromName(file);
  }
  return info;
}

std::vector<uint8_t> GenresInListOrder() {
  std::vector<uint8_t> order;
  for (int g = 0; g < 256 && !GenreName(static_cast<uint8_t>(g)).empty(); ++g) {
    order.push_back(static_cast<uint8_t>(g));
  }
  std::stable_sort(order.begin(), order.end(), [](uint8_t a, uint8_t b) {
    const std::string_view x = GenreName(a), y = GenreName(b);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return std::tolower(static_cast<unsigned char>(p)) <
             std::tolower(static_cast<unsigned char>(q));
    });
  });
  return order;
}

}  // namespace plovex
