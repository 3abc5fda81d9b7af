/*
 * Carries out a playlist editor's line operations on the global playlist: playing time, removal,
 * moving, quick save and tag edits. A selection holds one flag per line, parallel to the entries,
 * and removing or moving lines rewrites it in step with the list, so the caller can go on using
 * it. Removal shifts the current index to suit the shortened list, while moves and tag edits put
 * back the index they found.
 */
#include "playlist/playlist_editor.h"

#include <cstdio>

#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_files.h"

namespace plovex {

namespace {

// A selection shorter than the list counts as unselected beyond its end.
bool Selected(const LineSelection& s, size_t i) {
  return i < s.size() && s[i];
}

}  // namespace

std::string FormatPlayingTime(int64_t t, bool unknown) {
  if (unknown && t == 0) return "??:??";
  char text[64];
  if (t >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(t / 3600),
                  static_cast<int>(t / 60 % 60), static_cast<int>(t % 60));
  else
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(t / 60),
                  static_cast<int>(t % 60));
  std::string s = text;
  if (unknown) s += " (+?)";
  return s;
}

std::string EditorTimeLine(const LineSelection& selected) {
  int64_t selectedTotal = 0, total = 0;
  bool selectedUnknown = false, unknown = false, any = false;
  const auto& entries = playlist.entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    const int32_t length = entries.Length(i);
    if (Selected(selected, i)) {
      any = true;
      if (length >= 0)
        selectedTotal += length;
      else
        selectedUnknown = true;
    }
    if (length >= 0)
      total += length;
    else
      unknown = true;
  }
  // With no line selected, the line shows the whole list's time.
  if (!any) {
    selectedTotal = total;
    selectedUnknown = unknown;
  }
  return "Selected playing time: " + FormatPlayingTime(selectedTotal, selectedUnknown);
}

// With removeSelected false the unselected lines go instead, leaving just the selection.
void EditorRemoveLines(LineSelection& selected, bool removeSelected) {
  const int32_t count = PlaylistCount();
  int32_t k = playlist.current;
  // u runs over the lines as they stand after the removals so far: the current index falls by
  // one for each line removed in front of it.
  int32_t u = 0;
  LineSelection remove(count, 0), kept;
  kept.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    const bool sel = Selected(selected, i);
    if (sel == removeSelected) {
      remove[i] = 1;
      if (u < k) --k;
    } else {
      kept.push_back(sel ? 1 : 0);
      ++u;
    }
  }
  PlaylistRemoveMarked(remove);
  // Must follow the removal, which leaves current alone: k counts in the shortened list.
  PlaylistSetCurrent(k);
  selected.swap(kept);
}

bool EditorMoveUp(LineSelection& selected) {
  const int32_t count = PlaylistCount();
  // Gives each line a flag, so the direct indexing below stays in range.
  selected.resize(count, 0);
  if (count == 0 || selected[0]) return false;
  const int32_t current = playlist.current;
  bool moved = false;
  for (int32_t i = 1; i < count; ++i) {
    if (!selected[i]) continue;
    PlaylistSwap(i, i - 1);
    selected[i] = 0;
    selected[i - 1] = 1;
    moved = true;
  }
  playlist.current = current;
  return moved;
}

bool EditorMoveDown(LineSelection& selected) {
  const int32_t count = PlaylistCount();
  selected.resize(count, 0);
  if (count == 0 || selected[count - 1]) return false;
  const int32_t current = playlist.current;
  bool moved = false;
  // Runs from the bottom for the mirrored reason: a flag moved to i + 1 is already behind the
  // loop.
  for (int32_t i = count - 2; i >= 0; --i) {
    if (!selected[i]) continue;
    PlaylistSwap(i, i + 1);
    selected[i] = 0;
    selected[i + 1] = 1;
    moved = true;
  }
  playlist.current = current;
  return moved;
}

PlaylistFormat PlaylistFormatOf(std::string_view name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot inside a folder name is no extension: "/a.m3u/list" has none.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return PLAYLIST_FORMAT_OTHER;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == "m3u") return PLAYLIST_FORMAT_M3U;
  if (ext == "pls") return PLAYLIST_FORMAT_PLS;
  if (ext == "m3u8") return PLAYLIST_FORMAT_M3U8;
  if (ext == "xspf") return PLAYLIST_FORMAT_XSPF;
  return PLAYLIST_FORMAT_OTHER;
}

bool EditorQuickSave(const std::string& remembered) {
  if (remembered.empty()) return false;
  switch (PlaylistFormatOf(remembered)) {
    case PLAYLIST_FORMAT_M3U:
      PlaylistSaveM3u(remembered);
      break;
    case PLAYLIST_FORMAT_PLS:
      PlaylistSavePls(remembered, false);
      break;
    case PLAYLIST_FORMAT_M3U8:
      PlaylistSaveM3u8(remembered);
      break;
    case PLAYLIST_FORMAT_XSPF:
      PlaylistSaveXspf(remembered);
      break;
    default:
      break;
  }
  return true;
}

void EditorEditTags(const LineSelection& selected,
                    int (*editTag)(void* context, const std::string& file),
                    void (*lineChanged)(void* context, int32_t index), void* context) {
  if (!editTag) return;
  const int32_t current = playlist.current;
  for (int32_t i = 0; i < PlaylistCount(); ++i) {
    if (!Selected(selected, i)) continue;
    std::string file;
    if (PlaylistGetEntry(i, &file, nullptr) != 0) break;
    if (editTag(context, file) == 1) break;
    // PlaylistReplaceCurrent works on the current entry, so each edited line is made current in
    // turn; the index is restored after the loop, also when it ends early.
    PlaylistSetCurrent(i);
    PlaylistReplaceCurrent(file, TitleForName(file, true));
    if (lineChanged) lineChanged(context, i);
  }
  playlist.current = current;
}

}  // namespace plovex
