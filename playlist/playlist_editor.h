// What the playlist editor does to the list, apart from its window: the playing-time line, removing
// and moving the selected lines, the quick save to the remembered playlist file and the tag
// editing walk. The window keeps one selection flag per line and calls these on the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plovex {

// One flag per playlist entry, in list order; non-zero means the line is selected.
using LineSelection = std::vector<uint8_t>;

// A total in seconds as the time text shows it: "%d:%02d:%02d" from an hour on, else "%02d:%02d";
// with lengths not yet known " (+?)" follows, or the text is "??:??" when the total is 0.
std::string FormatPlayingTime(int64_t seconds, bool unknown);
// "Selected playing time: %s" for the selected entries, or for the whole list when none is.
std::string EditorTimeLine(const LineSelection& selected);

// Removes the selected lines (removeSelected) or the unselected ones, keeping the current entry
// current where it stays and otherwise making the entry after it current. selected is updated to
// the lines that remain.
void EditorRemoveLines(LineSelection& selected, bool removeSelected);

// Moves every selected line one place up (down); nothing moves when the first (last) line is
// selected. The flags move with their lines; the current index stays the same number. Returns true
// when anything moved.
bool EditorMoveUp(LineSelection& selected);
bool EditorMoveDown(LineSelection& selected);

// The format a playlist file name asks for by its extension ("m3u", "pls", "m3u8", "xspf", any
// case).
enum PlaylistFormat : int {
  PLAYLIST_FORMAT_OTHER,
  PLAYLIST_FORMAT_M3U,
  PLAYLIST_FORMAT_PLS,
  PLAYLIST_FORMAT_M3U8,
  PLAYLIST_FORMAT_XSPF
};
PlaylistFormat PlaylistFormatOf(std::string_view name);

// Ctrl+S: with a remembered name writes the list to it again (a PLS file keeps its other keys) and
// returns true; any other extension writes nothing. With no name remembered returns false: the
// save dialog must ask.
bool EditorQuickSave(const std::string& remembered);

// The "ID3 Tags" walk over the selected lines in order. editTag runs the tag editor on a file and
// returns 1 when it was cancelled, which ends the walk; after each other run the entry's title is
// made again from its file with the tag tried and lineChanged (optional) is told its index. The
// current index is the same afterwards. context is passed to both callbacks.
void EditorEditTags(const LineSelection& selected,
                    int (*editTag)(void* context, const std::string& file),
                    void (*lineChanged)(void* context, int32_t index), void* context);

}  // namespace plovex
