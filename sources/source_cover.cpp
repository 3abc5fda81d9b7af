/*
 * Looks for one cover picture in an audio file, choosing the way by the kind SniffFile reports.
 * FLAC metadata is walked block by block, while Vorbis and Opus files are opened as a source and
 * their comments searched. Candidates go to OfferCover, which fills the caller's picture and sets
 * a found flag; its true result means a front cover is held and the search can stop. A file that
 * yields nothing this way is tried for an ID3v2 picture, and the result can then be copied into a
 * folder.
 */
#include "sources/source_cover.h"

#include <FLAC/metadata.h>
#include <opusfile.h>
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/paths.h"
#include "sources/pcm_source.h"

namespace plovex {

namespace {

constexpr char PICTURE_COMMENT[] = "METADATA_BLOCK_PICTURE";

bool IsPictureComment(const char* entry, size_t length) {
  // The name has 22 characters, so '=' must stand at index 22. Testing the length first keeps
  // entry[n] inside the entry, and an entry shorter than 23 characters is refused before any byte
  // is read.
  const size_t n = sizeof PICTURE_COMMENT - 1;
  return length > n && entry[n] == '=' && strncasecmp(entry, PICTURE_COMMENT, n) == 0;
}

// A METADATA_BLOCK_PICTURE comment's picture, read by opusfile's parser (which decodes the
// base64 and checks every length in the block). False for a damaged one or a link.
bool CommentPicture(const std::string& comment, CoverPicture* out) {
  OpusPictureTag tag;
  opus_picture_tag_init(&tag);
  const bool ok = opus_picture_tag_parse(&tag, comment.c_str()) == 0 &&
                  tag.format != OP_PIC_FORMAT_URL && tag.data_length > 0;
  // The texts and bytes belong to the tag and go with opus_picture_tag_clear, so they are copied
  // out before it. The clear runs on failure too.
  if (ok) {
    out->type = tag.type;
    out->mime = tag.mime_type ? tag.mime_type : "";
    out->description = tag.description ? tag.description : "";
    out->data.assign(reinterpret_cast<const char*>(tag.data), tag.data_length);
  }
  opus_picture_tag_clear(&tag);
  return ok;
}

// Offers each picture comment in the list; true once a front cover is held.
bool OfferCommentPictures(const std::vector<std::string>& comments, CoverPicture* held,
                          bool* found) {
  // False does not mean that nothing was found: a picture of another type may be held by then,
  // which the caller learns from *found.
  for (const std::string& c : comments) {
    CoverPicture p;
    if (IsPictureComment(c.data(), c.size()) && CommentPicture(c, &p) &&
        OfferCover(std::move(p), held, found))
      return true;
  }
  return false;
}

using SimpleIterator = std::unique_ptr<FLAC__Metadata_SimpleIterator,
                                       decltype(&FLAC__metadata_simple_iterator_delete)>;
using Block = std::unique_ptr<FLAC__StreamMetadata, decltype(&FLAC__metadata_object_delete)>;

// A FLAC file's PICTURE blocks and picture comments, walked through libFLAC's metadata iterator
// (read-only: only the blocks asked for are read whole).
void OfferFlacPictures(const std::string& path, CoverPicture* held, bool* found) {
  const SimpleIterator it(FLAC__metadata_simple_iterator_new(),
                          &FLAC__metadata_simple_iterator_delete);
  // The true opens the file read-only; the false leaves its times and owner unpreserved, which
  // matters only for writing.
  if (!it || !FLAC__metadata_simple_iterator_init(it.get(), path.c_str(), true, false)) return;
  do {
    const FLAC__MetadataType type = FLAC__metadata_simple_iterator_get_block_type(it.get());
    // In a do-while loop, continue goes on to the condition, so a skipped block still moves the
    // iterator forward.
    if (type != FLAC__METADATA_TYPE_PICTURE && type != FLAC__METADATA_TYPE_VORBIS_COMMENT) continue;
    const Block block(FLAC__metadata_simple_iterator_get_block(it.get()),
                      &FLAC__metadata_object_delete);
    if (!block) continue;
    if (type == FLAC__METADATA_TYPE_PICTURE) {
      const FLAC__StreamMetadata_Picture& pic = block->data.picture;
      const std::string mime = pic.mime_type ? pic.mime_type : "";
      if (mime == "-->" || pic.data_length == 0 || !pic.data) continue;
      CoverPicture p;
      // The type as stored: a number past the enum's last (a reserved or damaged one) is read as
      // the number, not as the enum.
      uint32_t storedType = 0;
      static_assert(sizeof pic.type == sizeof storedType);
      std::memcpy(&storedType, &pic.type, sizeof storedType);
      // A type above 255 becomes 0: a stored 3 stays 3, a stored 256 is kept as 0 and cannot pass
      // for a front cover.
      p.type = storedType <= 255 ? static_cast<int>(storedType) : 0;
      p.mime = mime;
      p.description = pic.description ? reinterpret_cast<const char*>(pic.description) : "";
      p.data.assign(reinterpret_cast<const char*>(pic.data), pic.data_length);
      if (OfferCover(std::move(p), held, found)) return;
    } else {
      const FLAC__StreamMetadata_VorbisComment& vc = block->data.vorbis_comment;
      std::vector<std::string> pictures;
      // Only the picture entries are copied, with their stored length, so that other comments cost
      // no memory here.
      for (FLAC__uint32 i = 0; i < vc.num_comments; ++i) {
        const char* entry = reinterpret_cast<const char*>(vc.comments[i].entry);
        if (entry && IsPictureComment(entry, vc.comments[i].length))
          pictures.emplace_back(entry, vc.comments[i].length);
      }
      if (OfferCommentPictures(pictures, held, found)) return;
    }
  } while (FLAC__metadata_simple_iterator_next(it.get()));
}

}  // namespace

bool ReadFrontCover(const std::string& audioFile, CoverPicture* cover) {
  *cover = CoverPicture{};
  if (IsLocation(audioFile)) return false;
  bool found = false;
  switch (SniffFile(audioFile)) {
    case SourceFormat::FLAC:
      OfferFlacPictures(audioFile, cover, &found);
      break;
    case SourceFormat::VORBIS:
    case SourceFormat::OPUS: {
      std::string error;
      // The source lives to the end of this if statement, which keeps the comments it lends valid
      // during the search.
      if (const std::unique_ptr<PcmSource> source = OpenPcmSource(audioFile, &error))
        OfferCommentPictures(source->Facts().comments, cover, &found);
      break;
    }
    default:
      break;
  }
  // ReadId3v2Cover empties *cover first, so it may run only when nothing was found; the order of
  // the two operands protects a picture already held.
  return found || ReadId3v2Cover(audioFile, cover);
}

std::string CoverFileIn(const std::string& folder, const std::string& audioFile) {
  CoverPicture cover;
  return ReadFrontCover(audioFile, &cover) ? CoverCopyIn(folder, cover) : "";
}

std::string CoverFileFor(const std::string& audioFile) {
  return CoverFileIn(CoverCacheFolder(), audioFile);
}

}  // namespace plovex
