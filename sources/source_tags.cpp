#include "sources/source_tags.h"

#include "sources/pcm_source.h"

namespace plovex {

bool ReadSourceTags(const std::string& path, SourceTags* tags) {
  const SourceFormat kind = SniffFile(path);
  if (kind != SourceFormat::FLAC && kind != SourceFormat::VORBIS && kind != SourceFormat::OPUS)
    return false;
  std::string error;
  const std::unique_ptr<PcmSource> source = OpenPcmSource(path, &error);
  if (!source) return false;
  const SourceFacts& f = source->Facts();
  const std::vector<std::string>& c = f.comments;
  tags->title = CommentValue(c, "TITLE");
  tags->artist = CommentValue(c, "ARTIST");
  tags->album = CommentValue(c, "ALBUM");
  tags->year = CommentValue(c, "DATE").substr(0, 4);
  tags->comment = CommentValue(c, "COMMENT");
  if (tags->comment.empty()) tags->comment = CommentValue(c, "DESCRIPTION");
  tags->genre = CommentValue(c, "GENRE");
  tags->lengthSeconds =
      f.totalFrames >= 0 && f.rate > 0 ? static_cast<int32_t>(f.totalFrames / f.rate) : -1;
  return true;
}

}  // namespace plovex
