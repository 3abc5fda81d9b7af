// The one playlist of the process: its entries in play order, the current index, the shuffle walk,
// sorting and the texts the main window and the editor show. Touched only from the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/playlist_entries.h"
#include "playlist/playlist_events.h"

namespace plovex {

struct Playlist {
  PlaylistEntries entries;            // count is entries.size()
  int32_t capacity = 0;               // slots held, by the growth rule of PlaylistAppend
  int32_t current = 0;                // may be out of range: readers check it
  bool orderChanged = false;          // membership or order changed since the shuffle was drawn
  std::vector<int32_t> shuffleOrder;  // a permutation of 0..count-1, empty until needed
  int32_t shufflePosition = 0;
  int32_t shuffleCount = 0;
};

extern Playlist playlist;

int32_t PlaylistCount();
void PlaylistClear();
// Storage rule, with n the count after the change: capacity becomes n + 128 when n exceeds it, and
// exactly n when it exceeds n by more than 256. Returns 0, or 1 when memory ran out (the list is
// unchanged and stays usable).
int PlaylistAppend(std::string_view file, std::string_view title, int32_t length);
// The same for an entry made elsewhere, its texts moved in rather than copied.
int PlaylistAppendEntry(PlaylistEntry&& entry);
// Removes every entry whose flag in remove is non-zero (flags beyond the count are ignored) in one
// pass: the same list, storage and orderChanged as removing each of them in turn.
// current is not changed.
void PlaylistRemoveMarked(const std::vector<uint8_t>& remove);
int32_t PlaylistSetCurrent(int32_t index);
int32_t PlaylistMoveCurrent(int32_t delta);
// Current entry's file and "%d. %s" (number, title); both empty when there is none.
void PlaylistGetCurrent(std::string* file, std::string* title);
// "%d. %s" plus " - [%d:%02d]" when the length is known. Returns 0, or 1 when out of range.
int PlaylistGetEntryLine(int32_t index, std::string* file, std::string* line);
int PlaylistGetEntry(int32_t index, std::string* file, std::string* title);
int32_t PlaylistEntryLength(int32_t index);
int32_t PlaylistCurrentLength();
void PlaylistSetCurrentLength(int32_t seconds);
void PlaylistReplaceCurrent(std::string_view file, std::string_view title);
void PlaylistSwap(int32_t a, int32_t b);
void PlaylistMarkChanged();
// delta SHUFFLE_DROP drops the order; a changed list draws a new order and ignores delta. Returns 1
// when the walk ran off either end, else 0.
int PlaylistShuffleStep(int32_t delta);
enum : int { SORT_BY_FILENAME = 0, SORT_BY_TITLE = 1, SORT_BY_PATH = 2 };
void PlaylistSort(int key);
void PlaylistReverse();
void PlaylistRandomize();

// The text PlaylistSort compares for key 0: after the last '/', where a '/' in the first position
// does not count.
std::string_view PlaylistFileNamePart(std::string_view file);
// Case-insensitive byte order of the sort: A-Z as a-z, other bytes unsigned, a prefix first.
int PlaylistCompareText(std::string_view a, std::string_view b);

// Navigation, as the command dispatcher calls it. "Refresh" means PlaylistGetCurrent into the main
// window's title; "restart" means Stop and, if it was playing, Play. Each reads shuffle and repeat
// from settings.
//   Next / Previous: true when the current entry moved (refresh and restart); false: do nothing.
bool PlaylistNext();
bool PlaylistPrevious();
//   End of track: true to refresh and play the new current entry (on an empty list: play again
//   when repeat is on); false to stay stopped.
bool PlaylistAdvanceAtEnd();
//   Start / end of list: always refresh; play if it was playing, else stop.
void PlaylistToStart();
void PlaylistToEnd();
//   Jump to file: true when index names another entry (now current: refresh and play).
bool PlaylistJumpTo(int32_t index);
//   Shuffle was just switched on (settings.shuffle already 1). With nothing playing the current
//   entry becomes the first of a fresh order: refresh.
void PlaylistShuffleSwitchedOn(bool playing);

}  // namespace plovex
