// The network source of playback: it opens a location into the track's mirrored ring (captions,
// the offer to save, the first 8192 bytes), runs the reader thread that keeps the ring filled,
// brings a stream's title to the playlist and the displays, and downloads playlists named by a
// location. InstallNetworkStreamSource sets the engine's stream source hooks to it.
#pragma once

#include <string>

namespace plovex {

// What the network source asks of the front end; every pointer may be empty.
struct NetworkStreamHost {
  void* context = nullptr;
  // UI thread, while a stream opens with saving on: the file to save the stream into, chosen by
  // the user; empty to save nothing. Empty pointer: a name is made from the location (below).
  std::string (*askSaveFile)(void* context, const std::string& location) = nullptr;
};

// Sets the stream source hooks of the engine and the front end's side of the network source.
void InstallNetworkStreamSource(const NetworkStreamHost& host);

// UI thread, on WM_STREAM_TITLE (posted when the playing stream announces a new title): the
// title becomes the current entry's, the caption's and the song display's.
void StreamTitleArrived();

// The bytes of a location stored in file (the playlist download); 0, or 1 when it could not be
// opened (a message says why), was larger than NETWORK_PLAYLIST_LIMIT or was given up.
inline constexpr size_t NETWORK_PLAYLIST_LIMIT = 1 << 20;
int DownloadLocation(const std::string& location, const std::string& file);

// A save file name made from a location, safe as the WAV names are: "host_path.mp3" with every
// character a file name should not hold replaced, placed in dir (the current directory when
// empty) and never replacing a file that exists ("name-1.mp3"...).
std::string StreamSaveFileName(const std::string& location, const std::string& dir);

}  // namespace plovex
