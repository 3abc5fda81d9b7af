// Playlist files: M3U (one name per line), M3U8 (the same in UTF-8 with "#EXTM3U" and an
// "#EXTINF" line of length and title per entry), PLS (an INI file with numbered "File" keys) and
// XSPF (XML), with names made relative to the playlist's directory. The saved playlist of the
// program is an M3U.
#pragma once

#include <string>
#include <string_view>

namespace plovex {

// Playlist modes: 1 (any positive) appends; 0 replaces a non-empty list and plays; negative
// replaces without playing.
enum : int { PLAYLIST_APPEND = 1, PLAYLIST_REPLACE_PLAY = 0, PLAYLIST_REPLACE = -1 };

// The entry name as written into playlistFile: the playlist's directory prefix (with its '/',
// compared without case) cut off when the name is longer and begins with it.
std::string MakeRelativePath(std::string_view playlistFile, std::string_view entry);

// Reads an M3U file (or a location, through the playlist downloader). The playlist's
// directory becomes the current directory and stays so. Lines of any length are read whole, the
// last one also without a line end; UTF-8, or Latin-1 for a line that is not valid UTF-8. Returns
// 0, or 1 when the file (or location) cannot be read. A line that is not valid UTF-8 is taken as
// its bytes when a file of that name exists (from the playlist's folder), and only else as
// Latin-1. M3U8 files are read by the same reader.
int PlaylistLoadM3u(std::string_view name, int mode);
// Writes every entry, one per line with CR LF; the file is written beside and renamed over the old
// one. Returns 0, or -1 when it cannot be written (the old file stays as it was).
int PlaylistSaveM3u(std::string_view name);
// The same as M3U8: "#EXTM3U", then "#EXTINF:<seconds, -1 unknown>,<title>" and the name for each
// entry, lines ended by LF.
int PlaylistSaveM3u8(std::string_view name);
// Reads "NumberOfEntries" and "File1".. of section "playlist" (of a file, or of a location
// downloaded as for M3U). Returns 0, or 1 for a missing or
// non-positive count or an unreadable file.
int PlaylistLoadPls(std::string_view name, int mode);
// Writes "File1".. and "NumberOfEntries" into section "playlist"; an empty list writes "File1"
// empty. Without deleteFirst other keys and sections of an existing file are kept. Returns 0, or -1
// when the file could not be written (the old one stays).
int PlaylistSavePls(std::string_view name, bool deleteFirst);
// Reads the tracks' locations of an XSPF file (or location), in order, as the M3U reader adds its
// lines. Returns 0, or 1 when it cannot be read.
int PlaylistLoadXspf(std::string_view name, int mode);
// Writes every entry as a track with its location (relative under the playlist's folder), title
// and duration; written beside and renamed over. 0, or -1 when it cannot be written.
int PlaylistSaveXspf(std::string_view name);

}  // namespace plovex
