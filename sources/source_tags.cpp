/*
 * Turns the facts of an opened FLAC or Ogg source into texts: the tag fields for a title, and a
 * block of lines describing the file. The tags come from a lookup by comment name, which a file
 * and a live stream's song share, while the length is taken from the frame count and rate.
 */
#include "sources/source_tags.h"

#include <cstdio>

#include "sources/pcm_source.h"

namespace plovex {

bool ReadSourceTags(const std::string& path, SourceTags* tags) {
  // Other kinds are turned away before a decoder is opened. On each false return *tags is left as
  // it was.
  const SourceFormat kind = SniffFile(path);
  if (kind != SourceFormat::FLAC && kind != SourceFormat::VORBIS && kind != SourceFormat::OPUS)
    return false;
  std::string error;
  const std::unique_ptr<PcmSource> source = OpenPcmSource(path, &error);
  if (!source) return false;
  const SourceFacts& f = source->Facts();
  SourceTagsFromComments(f.comments, tags);
  // Whole seconds, rounded down: 1,000,000 frames at 44,100 Hz give 22. An unknown count or rate
  // gives -1.
  tags->lengthSeconds =
      f.totalFrames >= 0 && f.rate > 0 ? static_cast<int32_t>(f.totalFrames / f.rate) : -1;
  return true;
}

void SourceTagsFromComments(const std::vector<std::string>& c, SourceTags* tags) {
  tags->title = CommentValue(c, "TITLE");
  tags->artist = CommentValue(c, "ARTIST");
  tags->album = CommentValue(c, "ALBUM");
  // A date such as "2004-05-17" is cut to "2004"; a missing one stays empty.
  tags->year = CommentValue(c, "DATE").substr(0, 4);
  tags->comment = CommentValue(c, "COMMENT");
  if (tags->comment.empty()) tags->comment = CommentValue(c, "DESCRIPTION");
  tags->genre = CommentValue(c, "GENRE");
  tags->track = CommentValue(c, "TRACKNUMBER");
  tags->albumArtist = CommentValue(c, "ALBUMARTIST");
}

}  // namespace plovex

namespace plovex {

std::string SourceInfoText(const SourceFacts& f, int64_t fileSize) {
  std::string t;
  // The separator goes in front of a line once there is text, so the result has no line break at
  // its end.
  auto line = [&t](const std::string& s) {
    if (!t.empty()) t += "\r\n";
    t += s;
  };
  line("Size: " + std::to_string(fileSize) + " bytes");
  line(SourceFormatName(f.format));
  std::string channels =
      std::to_string(f.fileChannels) + (f.fileChannels == 1 ? " channel" : " channels");
  if (f.fileChannels > 2) channels += " (mixed to stereo)";
  line(std::to_string(f.rate) + " Hz, " + channels);
  if (f.format == SourceFormat::FLAC) {
    line(std::to_string(f.bits) + " bits per sample" + (f.bits > 16 ? " (rounded to 16)" : ""));
    line(f.totalFrames >= 0 ? std::to_string(f.totalFrames) + " samples" : "Samples: unknown");
    line("MD5: " + (f.md5.empty() ? std::string("none") : f.md5));
  } else {
    // Rounded to the nearest thousand: 127,600 becomes 128 kbit/s.
    line((f.nominalBitrate > 0 ? std::to_string((f.nominalBitrate + 500) / 1000)
                               : std::string("?")) +
         " kbit/s");
  }
  if (f.format == SourceFormat::OPUS) {
    line("Pre-skip: " + std::to_string(f.preSkip) + " samples");
    char gain[48];
    // The gain is held in 1/256 dB, so -512 prints as -2.00 dB.
    std::snprintf(gain, sizeof gain, "Output gain: %+.2f dB", f.outputGainQ8 / 256.0);
    line(gain);
  }
  if (f.totalFrames >= 0 && f.rate > 0) {
    const int64_t s = f.totalFrames / f.rate;
    char length[48];
    // Minutes are not split into hours: 3,725 seconds print as 62:05.
    std::snprintf(length, sizeof length, "Length: %lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
    line(length);
  }
  if (!f.encoder.empty()) line("Encoder: " + f.encoder);
  return t;
}

}  // namespace plovex
