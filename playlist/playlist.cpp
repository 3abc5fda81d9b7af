/*
 * Holds the one global playlist and does all work on it: storage, editing, sorting, and moving the
 * current position in list order or shuffled order. Entries are addressed by index, and InRange
 * guards the calls that read or change a single one. Appending, removing, sorting, reversing and
 * randomizing set orderChanged, which makes the next PlaylistShuffleStep draw a new order. The
 * calls that step to the next or previous track choose between PlaylistMoveCurrent and
 * PlaylistShuffleStep by the shuffle setting, and the repeat setting decides what happens at the
 * ends. No lock is taken here, so callers must not change the list from two threads at once.
 */
#include "playlist/playlist.h"
#include "platform/protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "platform/crt_rand.h"
#include "platform/paths.h"
#include "settings/settings.h"

namespace plovex {

Playlist playlist;

namespace {

bool InRange(int32_t index) {
  return index >= 0 && index < PlaylistCount();
}

// The slots that the storage rule grants (`capacity`) are held in a block that grows by half
// again when they outgrow it, so adding n entries one at a time copies each entry O(1) times on
// average; the block is fitted to the slots again once it is more than half as large again
// as they are.
void ReserveBlock(size_t slots) {
  auto& e = playlist.entries;
  if (e.capacity() < slots) e.reserve(std::max(slots, e.capacity() + e.capacity() / 2));
}

// The slack is half of n plus 256: for 100 entries the block is refitted only when it has more
// than 406 slots.
void FitBlock(size_t n) {
  auto& p = playlist;
  if (n == 0) {
    p.entries.clear();
  } else if (p.entries.capacity() > n + n / 2 + 256) {
    p.entries.FitBlock();
  }
}

// Applies the storage rule for a count of n about to hold; may throw std::bad_alloc.
void FitStorage(size_t n) {
  // The first append to an empty list sets the capacity to 129, which lasts until entry 130 raises
  // it to 258. The gap between the growing and shrinking limits keeps alternating adds and
  // removals from resizing each time. The block is handled before p.capacity changes, so a throw
  // leaves the old number standing.
  auto& p = playlist;
  if (n > static_cast<size_t>(p.capacity)) {
    ReserveBlock(n + 128);
    p.capacity = static_cast<int32_t>(n + 128);
  } else if (static_cast<size_t>(p.capacity) > n + 256) {
    FitBlock(n);
    p.capacity = static_cast<int32_t>(n);
  }
}

std::string NumberedTitle(int32_t index, std::string_view title) {
  std::string s = std::to_string(index + 1) + ". ";
  s += title;
  return s;
}

}  // namespace

int32_t PlaylistCount() {
  return static_cast<int32_t>(playlist.entries.size());
}

void PlaylistClear() {
  playlist.entries.clear();
  playlist.capacity = 0;
  playlist.current = 0;
}

// Returns 1 when memory runs out; orderChanged is then not set.
int PlaylistAppend(std::string_view file, std::string_view title, int32_t length) {
  try {
    FitStorage(playlist.entries.size() + 1);
    playlist.entries.push_back(file, title, length);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  playlist.orderChanged = true;
  return 0;
}

int PlaylistAppendEntry(PlaylistEntry&& entry) {
  return PlaylistAppend(entry.file, entry.title, entry.length);
}

void PlaylistRemoveCurrent() {
  auto& p = playlist;
  if (!InRange(p.current) || p.capacity == 0) return;
  // The current index stays, so it now names the entry that followed. After the last entry is
  // removed it equals the count, which InRange refuses.
  p.entries.Erase(static_cast<size_t>(p.current));
  p.orderChanged = true;
  try {
    FitStorage(p.entries.size());
  } catch (const std::bad_alloc&) {
    // Keeping the larger block is harmless.
  }
}

// Leaves p.current as it was, so its index may name a different entry afterwards.
void PlaylistRemoveMarked(const std::vector<uint8_t>& remove) {
  auto& p = playlist;
  const size_t count = p.entries.size();
  p.entries.RemoveMarked(remove);
  const size_t kept = p.entries.size();
  if (kept == count) return;
  p.orderChanged = true;
  // One removal at a time would shrink the capacity to the count each time it exceeded the count
  // by more than 256, so it ends 257 times some steps lower, within 256 above the new count.
  int64_t capacity = p.capacity;
  while (capacity - 257 >= static_cast<int64_t>(kept)) capacity -= 257;
  // From 1000 with 300 kept, the steps give 743 and then 486; another would give 229, below the
  // count. When no step fits, the block is left alone too.
  if (capacity == p.capacity) return;
  try {
    FitBlock(kept);
  } catch (const std::bad_alloc&) {
    // Keeping the larger block is harmless.
  }
  p.capacity = static_cast<int32_t>(capacity);
}

// Clamps to the ends and returns -1 when it had to. Index 0 succeeds even on an empty list, where
// a positive index leaves current at -1, a value InRange refuses.
int32_t PlaylistSetCurrent(int32_t index) {
  auto& p = playlist;
  if (index == 0) {
    p.current = 0;
    return 0;
  }
  if (index < 0) {
    p.current = 0;
    return -1;
  }
  if (index >= PlaylistCount()) {
    p.current = PlaylistCount() - 1;
    return -1;
  }
  p.current = index;
  return index;
}

int32_t PlaylistMoveCurrent(int32_t delta) {
  auto& p = playlist;
  if (delta == 0) return p.current;
  // Added in 64 bits, so a very large delta runs past the end and is clamped instead of
  // overflowing.
  const int64_t target = static_cast<int64_t>(p.current) + delta;
  if (target < 0) {
    p.current = 0;
    return -1;
  }
  if (target >= PlaylistCount()) {
    p.current = PlaylistCount() - 1;
    return -1;
  }
  p.current = static_cast<int32_t>(target);
  return p.current;
}

void PlaylistGetCurrent(std::string* file, std::string* title) {
  const auto& p = playlist;
  if (!InRange(p.current)) {
    if (file) file->clear();
    if (title) title->clear();
    return;
  }
  if (file) *file = p.entries.File(p.current);
  if (title) *title = NumberedTitle(p.current, p.entries.Title(p.current));
}

// Index 0 with title Song and length 125 gives "1. Song - [2:05]"; a negative length leaves the
// time off. An index out of range returns 1 and leaves both outputs untouched.
int PlaylistGetEntryLine(int32_t index, std::string* file, std::string* line) {
  if (!InRange(index)) return 1;
  const auto& e = playlist.entries;
  if (file) *file = e.File(index);
  if (line) {
    *line = NumberedTitle(index, e.Title(index));
    if (const int32_t length = e.Length(index); length >= 0) {
      char suffix[40];
      std::snprintf(suffix, sizeof suffix, " - [%d:%02d]", length / 60, length % 60);
      *line += suffix;
    }
  }
  return 0;
}

int PlaylistGetEntry(int32_t index, std::string* file, std::string* title) {
  if (!InRange(index)) return 1;
  if (file) *file = playlist.entries.File(index);
  if (title) *title = playlist.entries.Title(index);
  return 0;
}

int32_t PlaylistEntryLength(int32_t index) {
  return InRange(index) ? playlist.entries.Length(index) : 0;
}

int32_t PlaylistCurrentLength() {
  return PlaylistEntryLength(playlist.current);
}

void PlaylistSetCurrentLength(int32_t seconds) {
  if (InRange(playlist.current)) playlist.entries.SetLength(playlist.current, seconds);
  // Sent even when there is no current entry to change.
  CurrentPlaylistEvents().LengthChanged();
}

void PlaylistReplaceCurrent(std::string_view file, std::string_view title) {
  if (!InRange(playlist.current)) return;
  try {
    playlist.entries.Set(playlist.current, file, title);
  } catch (const std::bad_alloc&) {
    // Without memory for the new texts the entry keeps its old ones.
  }
}

// Neither current nor orderChanged follows the swap; PlaylistMarkChanged sets the flag separately.
void PlaylistSwap(int32_t a, int32_t b) {
  if (!InRange(a) || !InRange(b) || a == b) return;
  playlist.entries.Swap(a, b);
}

void PlaylistMarkChanged() {
  playlist.orderChanged = true;
}

// Moves through the shuffled order and sets current from it. Returns 1 when the step ran past
// either end, else 0, and 0 also for a drop or an empty list.
int PlaylistShuffleStep(int32_t delta) {
  auto& p = playlist;
  if (delta == SHUFFLE_DROP) {
    p.shufflePosition = 0;
    // Swapping with an empty vector gives the memory back, which clear would not do.
    std::vector<int32_t>().swap(p.shuffleOrder);
    return 0;
  }
  const int32_t count = PlaylistCount();
  if (count == 0) {
    p.shuffleCount = 0;
    return 0;
  }
  // A new order always starts at position 0, so the delta of this call is not applied to it.
  if (count != p.shuffleCount || p.orderChanged ||
      p.shuffleOrder.size() != static_cast<size_t>(count)) {
    p.orderChanged = false;
    p.shuffleCount = count;
    p.shuffleOrder.resize(count);
    for (int32_t i = 0; i < count; ++i) p.shuffleOrder[i] = i;
    for (int64_t n = 0; n < 3 * static_cast<int64_t>(count); ++n) {
      const int32_t a = Rand() % count;
      const int32_t b = Rand() % count;
      std::swap(p.shuffleOrder[a], p.shuffleOrder[b]);
    }
    p.shufflePosition = 0;
  } else {
    const int64_t pos = static_cast<int64_t>(p.shufflePosition) + delta;
    // Positions -1 and count mark a step past an end, whatever its size. With 5 entries, position
    // 4 and delta 1 give 5, which becomes 0 with repeat on and 4 without.
    p.shufflePosition = static_cast<int32_t>(std::clamp<int64_t>(pos, -1, count));
  }
  if (p.shufflePosition >= count) {
    p.shufflePosition = settings.repeat ? 0 : count - 1;
    p.current = p.shuffleOrder[p.shufflePosition];
    return 1;
  }
  // Going back past the start stays on the first entry of the order, whatever the repeat setting
  // is.
  if (p.shufflePosition < 0) {
    p.shufflePosition = 0;
    p.current = p.shuffleOrder[0];
    return 1;
  }
  p.current = p.shuffleOrder[p.shufflePosition];
  return 0;
}

std::string_view PlaylistFileNamePart(std::string_view file) {
  const size_t slash = file.rfind('/');
  // A slash at the very front does not split the name: "/a.mp3" is returned whole, while
  // "/music/a.mp3" gives "a.mp3".
  if (slash == std::string_view::npos || slash == 0) return file;
  return file.substr(slash + 1);
}

int PlaylistCompareText(std::string_view a, std::string_view b) {
  return CompareNoCase(a, b);
}

namespace {

std::string_view SortKey(const PlaylistEntries& entries, const PlaylistRecord& r, int key) {
  if (key == SORT_BY_FILENAME) return PlaylistFileNamePart(entries.FileOf(r));
  if (key == SORT_BY_TITLE) return entries.TitleOf(r);
  return entries.FileOf(r);
}

// The keys are folded once (A-Z as a-z) into one buffer. Past the prefix that all keys share,
// each key's next eight bytes become a big-endian number, so most comparisons are one integer
// compare and the rest a byte compare; then the entries are moved once into their sorted order.
// May throw std::bad_alloc.
struct FoldedKey {
  // Offset and length locate the whole folded key in the shared text buffer, and index is the
  // entry's place before sorting.
  uint64_t head;
  uint32_t offset, length;
  int32_t index;
};

void SortByFoldedKeys(PlaylistEntries& entries, int key) {
  std::string text;
  text.reserve(entries.size() * 32);  // grows when the keys are longer
  std::vector<FoldedKey> keys(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string_view k = SortKey(entries, entries.Records()[i], key);
    // Offsets are 32 bits wide. Throwing here sends PlaylistSort to its in-place sort, as a real
    // lack of memory would.
    if (text.size() + k.size() > UINT32_MAX) throw std::bad_alloc();
    keys[i] = FoldedKey{0, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(k.size()),
                        static_cast<int32_t>(i)};
    const size_t at = text.size();
    text.resize(at + k.size());
    char* out = text.data() + at;
    for (size_t j = 0; j < k.size(); ++j) {
      const char c = k[j];
      out[j] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
  }
  // Taken only now, because the buffer may move while it still grows.
  const char* base = text.data();
  // Needs at least one key; PlaylistSort returns early for an empty list.
  size_t shared = keys[0].length;
  for (const FoldedKey& f : keys) {
    size_t n = std::min<size_t>(shared, f.length);
    size_t j = 0;
    while (j < n && base[f.offset + j] == base[keys[0].offset + j]) ++j;
    shared = j;
  }
  for (FoldedKey& f : keys) {
    for (size_t j = 0; j < 8 && shared + j < f.length; ++j) {
      // A remaining "ab" becomes 0x6162000000000000. Missing bytes stay zero, so a shorter key
      // does not sort after a longer one that begins with it, and the unsigned cast keeps bytes
      // above 127 from sign-extending.
      f.head |= uint64_t{static_cast<unsigned char>(base[f.offset + shared + j])} << (56 - 8 * j);
    }
  }
  std::sort(keys.begin(), keys.end(), [base, shared](const FoldedKey& a, const FoldedKey& b) {
    if (a.head != b.head) return a.head < b.head;
    // Equal heads do not prove equal keys, since they may differ after the eighth byte. Entries
    // with equal keys may end up in either order, as std::sort is not stable.
    return std::string_view(base + a.offset + shared, a.length - shared) <
           std::string_view(base + b.offset + shared, b.length - shared);
  });
  std::vector<int32_t> order;
  order.reserve(keys.size());
  for (const FoldedKey& k : keys) order.push_back(k.index);
  entries.Permute(order);
}

}  // namespace

void PlaylistSort(int key) {
  auto& entries = playlist.entries;
  playlist.orderChanged = true;
  if (entries.empty()) return;
  try {
    SortByFoldedKeys(entries, key);
  } catch (const std::bad_alloc&) {
    // Without memory for the keys: the same order, sorted in place.
    std::sort(entries.Records().begin(), entries.Records().end(),
              [&entries, key](const PlaylistRecord& a, const PlaylistRecord& b) {
                return PlaylistCompareText(SortKey(entries, a, key), SortKey(entries, b, key)) < 0;
              });
  }
}

// Current follows its entry: in a list of 5, index 1 becomes 3 and the middle index 2 stays.
void PlaylistReverse() {
  auto& p = playlist;
  for (int32_t i = 0, j = PlaylistCount() - 1; i < j; ++i, --j) {
    if (p.current == i) {
      p.current = j;
    } else if (p.current == j) {
      // Has to be an else branch, or a current just moved from i to j would be moved straight
      // back.
      p.current = i;
    }
    p.entries.Swap(i, j);
  }
  p.orderChanged = true;
}

void PlaylistRandomize() {
  const int32_t count = PlaylistCount();
  if (count == 0) return;
  int32_t p = 0;
  // Each swap carries on from the slot the last one drew, for eight swaps per entry on average.
  // Unlike in PlaylistReverse, current does not follow its entry.
  for (int64_t n = 0; n < 8 * static_cast<int64_t>(count); ++n) {
    const int32_t j = Rand() % count;
    playlist.entries.Swap(j, p);
    p = j;
  }
  playlist.orderChanged = true;
}

// Returns false at the end of the list or of the shuffled order when repeat is off; the position
// then stays on the last entry.
bool PlaylistNext() {
  if (!settings.shuffle && PlaylistMoveCurrent(1) < 0) {
    if (!settings.repeat) return false;
    PlaylistSetCurrent(0);
    return true;
  }
  if (PlaylistCount() == 0) return false;
  if (settings.shuffle && PlaylistShuffleStep(1) == 1) {
    if (!settings.repeat) return false;
    PlaylistShuffleStep(SHUFFLE_RESTART);
  }
  return true;
}

bool PlaylistPrevious() {
  bool moved = true;
  if (!settings.shuffle && PlaylistMoveCurrent(-1) < 0) {
    moved = false;
    if (settings.repeat) {
      // Relies on PlaylistMoveCurrent clamping to the last entry, so its return value is ignored.
      PlaylistMoveCurrent(PLAYLIST_FAR_END);
      moved = true;
    }
  }
  if (!moved || PlaylistCount() == 0) return false;
  // In shuffle mode repeat does not wrap backwards: a step before the first position reports
  // false.
  if (settings.shuffle && PlaylistShuffleStep(-1) == 1) return false;
  return true;
}

bool PlaylistAdvanceAtEnd() {
  if (PlaylistCount() == 0) return settings.repeat != 0;
  if (!settings.shuffle) {
    if (PlaylistMoveCurrent(1) < 0) {
      if (!settings.repeat) return false;
      PlaylistSetCurrent(0);
    }
    return true;
  }
  // With repeat on, the step has already wrapped to position 0 and set current, so its 1 still
  // counts as success.
  return !(PlaylistShuffleStep(1) == 1 && !settings.repeat);
}

void PlaylistToStart() {
  PlaylistSetCurrent(0);
  if (settings.shuffle) PlaylistShuffleStep(SHUFFLE_RESTART);
}

void PlaylistToEnd() {
  PlaylistSetCurrent(PLAYLIST_FAR_END);
  if (settings.shuffle) {
    PlaylistShuffleStep(SHUFFLE_RESTART);
    // From position 0 a step of count - 1 lands on the last place of the order. On an empty list
    // the step returns before using its delta.
    PlaylistShuffleStep(PlaylistCount() - 1);
  }
}

bool PlaylistJumpTo(int32_t index) {
  // A delta of 0 only reads the current index, so jumping to the entry already current reports
  // false.
  if (index < 0 || index == PlaylistMoveCurrent(0)) return false;
  PlaylistSetCurrent(index);
  return true;
}

void PlaylistShuffleSwitchedOn(bool playing) {
  PlaylistMarkChanged();
  // While playing, only the mark is set: current keeps its entry until the next step draws the new
  // order.
  if (!playing) PlaylistShuffleStep(SHUFFLE_RESTART);
}

}  // namespace plovex
