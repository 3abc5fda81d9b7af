// A file's cover picture: the one its ID3v2 tag carries (APIC, PIC in version 2.2), and a copy of
// a cover in the user's cache folder for the media controls and notifications, which name a
// picture by a file. (The pictures of FLAC and Ogg files are found in sources/source_cover.h.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tags/id3v2_tag.h"

namespace plovex {

struct CoverPicture {
  std::string mime;         // "image/jpeg", as the tag says ("-->" for a linked picture)
  int type = 0;             // 3: the front cover, 0: other
  std::string description;  // UTF-8
  std::string data;         // the image file's bytes
};

// Offers the next picture of a file, in the file's order, to *held: the first picture is held, and
// a front cover (type 3) takes the place of any other. True once a front cover is held (nothing
// later can take its place). *found tells whether any picture is held.
bool OfferCover(CoverPicture&& picture, CoverPicture* held, bool* found);

// The tag's front cover (picture type 3), else its first picture of any type. False when it has
// none that can be read (a linked picture, "-->", is not one).
bool FrontCover(const Id3v2Tag& tag, CoverPicture* cover);

// The front cover of the ID3v2 tag at the start of a file; false when it has none.
bool ReadId3v2Cover(const std::string& audioFile, CoverPicture* cover);

// The image's file extension by its first bytes, else by its MIME type: "jpg", "png", "gif",
// "bmp", "webp"; "" for anything else.
std::string_view CoverExtension(const CoverPicture& cover);

// The cache folder of covers: $XDG_CACHE_HOME/plovex, else ~/.cache/plovex.
std::string CoverCacheFolder();

// Covers larger than this are not cached; the folder is kept under COVER_CACHE_BYTES and
// COVER_CACHE_FILES, the covers used longest ago removed first.
inline constexpr int64_t COVER_FILE_LIMIT = int64_t{8} << 20;
inline constexpr int64_t COVER_CACHE_BYTES = int64_t{64} << 20;
inline constexpr int COVER_CACHE_FILES = 500;

// The path of a file holding the cover: "cover-<hash of the picture>.<ext>" in folder (made when
// missing, mode 0700), written the first time (by a rename, so a reader never sees half of it)
// and reused after; "" when the picture is not a known image kind or too large, or the folder
// cannot be written. The folder is pruned after a new cover is written. Any thread.
std::string CoverCopyIn(const std::string& folder, const CoverPicture& cover);

}  // namespace plovex
