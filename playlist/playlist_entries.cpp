/*
 * Texts go into the arena only at its end, through Store, and a record points at them by offset.
 * Replacing or removing an entry just counts its bytes as dead in Release; CompactIfMostlyDead
 * later copies the live texts to a new block. Both steps can move the arena, so a view from File
 * or Title holds only until the next change to the entries.
 */
#include "playlist/playlist_entries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plovex {

namespace {

// The last part of a name (after its last '/') without its extension (from its last '.').
std::string_view Stem(std::string_view file) {
  // The directory is cut first, so a dot in it is not taken for the extension: "/a.b/song" gives
  // "song".
  const size_t slash = file.rfind('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  const size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  return file;
}

// An arena smaller than this is never written afresh.
constexpr size_t COMPACT_FROM_BYTES = 64 * 1024;

}  // namespace

void PlaylistEntries::ReserveText(size_t bytes) {
  try {
    if (text_.capacity() - text_.size() < bytes) text_.reserve(text_.size() + bytes);
  } catch (const std::bad_alloc&) {
    // The arena grows as it goes instead.
  }
}

void PlaylistEntries::clear() {
  // Swapping with an empty temporary frees the block when the temporary dies; truncate would keep
  // its capacity.
  ReallocBlock<PlaylistRecord>().swap(records_);
  ReallocBlock<char>().swap(text_);
  deadBytes_ = 0;
}

std::string_view PlaylistEntries::FileOf(const PlaylistRecord& r) const {
  return std::string_view(text_.data() + r.at, r.fileBytes);
}

std::string_view PlaylistEntries::TitleOf(const PlaylistRecord& r) const {
  const std::string_view file(text_.data() + r.at, r.fileBytes);
  if (r.titleBytes == TITLE_IS_NAME) return file;
  if (r.titleBytes == TITLE_IS_STEM) return Stem(file);
  return std::string_view(text_.data() + r.at + r.fileBytes, r.titleBytes);
}

PlaylistEntry PlaylistEntries::Entry(size_t i) const {
  return PlaylistEntry{std::string(File(i)), std::string(Title(i)), Length(i)};
}

PlaylistRecord PlaylistEntries::Store(std::string_view file, std::string_view title) {
  // The two highest values of titleBytes are markers, so a real length must stay below both.
  if (file.size() >= TITLE_IS_STEM || title.size() >= TITLE_IS_STEM) throw std::bad_alloc();
  PlaylistRecord r;
  r.fileBytes = static_cast<uint32_t>(file.size());
  if (title == file)
    r.titleBytes = TITLE_IS_NAME;
  else if (title == Stem(file))
    r.titleBytes = TITLE_IS_STEM;
  else
    r.titleBytes = static_cast<uint32_t>(title.size());
  // append does not check for room, so both texts are reserved together before either is written.
  // With 1000 bytes of capacity, 990 used and 30 needed, 1500 are asked for.
  const size_t need = file.size() + (r.titleBytes < TITLE_IS_STEM ? title.size() : 0);
  // Grows by half again, not twice over: a long list's arena is most of its memory.
  if (text_.capacity() - text_.size() < need)
    text_.reserve(std::max(text_.size() + need, text_.capacity() + text_.capacity() / 2));
  r.at = text_.size();
  text_.append(file.data(), file.size());
  if (r.titleBytes < TITLE_IS_STEM) text_.append(title.data(), title.size());
  return r;
}

void PlaylistEntries::Release(const PlaylistRecord& r) {
  deadBytes_ += r.fileBytes + (r.titleBytes < TITLE_IS_STEM ? r.titleBytes : 0);
}

void PlaylistEntries::CompactIfMostlyDead() {
  if (records_.empty()) {
    ReallocBlock<char>().swap(text_);
    deadBytes_ = 0;
    return;
  }
  // Exactly half dead is still kept: of 100000 bytes, 50000 dead stay and 50001 cause a rewrite.
  if (text_.size() < COMPACT_FROM_BYTES || deadBytes_ <= text_.size() / 2) return;
  try {
    size_t live = 0;
    for (const PlaylistRecord& r : records_)
      live += r.fileBytes + (r.titleBytes < TITLE_IS_STEM ? r.titleBytes : 0);
    ReallocBlock<char> fresh;
    // The only step that can throw, and it comes before any record's offset changes, so a failure
    // leaves records and arena matching.
    fresh.reserve(live);
    for (PlaylistRecord& r : records_) {
      const size_t bytes = r.fileBytes + (r.titleBytes < TITLE_IS_STEM ? r.titleBytes : 0);
      const size_t at = fresh.size();
      fresh.append(text_.data() + r.at, bytes);
      r.at = at;
    }
    text_.swap(fresh);
    deadBytes_ = 0;
  } catch (const std::bad_alloc&) {
    // The dead bytes stay until there is room to drop them.
  }
}

void PlaylistEntries::push_back(std::string_view file, std::string_view title, int32_t length) {
  // Room for the record comes before Store, so the final append cannot fail once the text is in.
  // The 1 added lets an empty block grow; 10 becomes 16.
  if (records_.size() == records_.capacity())
    records_.reserve(records_.size() + records_.size() / 2 + 1);
  PlaylistRecord r = Store(file, title);
  r.length = length;
  records_.append(&r, 1);
}

void PlaylistEntries::Set(size_t i, std::string_view file, std::string_view title) {
  // The texts may be this entry's own: they are copied before the old ones are let go.
  const std::string f(file), t(title);
  // Store may throw, so the old record is released only after it succeeds. Compaction comes last
  // because it copies just what records_ names.
  PlaylistRecord r = Store(f, t);
  r.length = records_[i].length;
  Release(records_[i]);
  records_[i] = r;
  CompactIfMostlyDead();
}

void PlaylistEntries::SetTitle(size_t i, std::string_view title) {
  const std::string file(File(i));
  Set(i, file, title);
}

void PlaylistEntries::Erase(size_t i) {
  Release(records_[i]);
  records_.erase(i);
  CompactIfMostlyDead();
}

void PlaylistEntries::RemoveMarked(const std::vector<uint8_t>& remove) {
  size_t kept = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (i < remove.size() && remove[i]) {
      Release(records_[i]);
      continue;
    }
    // kept never passes i, so no unread record is overwritten.
    records_[kept++] = records_[i];
  }
  records_.truncate(kept);
  CompactIfMostlyDead();
}

void PlaylistEntries::Permute(const std::vector<int32_t>& order) {
  ReallocBlock<PlaylistRecord> sorted;
  sorted.reserve(records_.capacity());  // the same size of block as before
  // Only records move; their offsets into the arena stay valid.
  for (int32_t k : order) sorted.append(&records_[static_cast<size_t>(k)], 1);
  records_.swap(sorted);
}

}  // namespace plovex
