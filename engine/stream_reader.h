// The network source of playback: it opens a location into the track's mirrored ring (captions,
// the offer to save, the first 8192 bytes), runs the reader thread that keeps the ring filled,
// brings a stream's title to the playlist and the displays, and downloads playlists named by a
// location.
#pragma once

#include <string>

#include "engine/stream_source.h"
#include "playlist/playlist_events.h"

namespace plovex {

// What the network source asks of the front end.
class NetworkStreamHost {
 public:
  virtual ~NetworkStreamHost() = default;
  // UI thread, while a stream opens with saving on: the file to save the stream into, chosen by
  // the user; empty to save nothing.
  virtual std::string AskSaveFile(const std::string& location) = 0;
};

// The front end without dialogs (the terminal's too): the save file's name is made from the
// location (StreamSaveFileName, in the current directory).
class SilentNetworkStreamHost : public NetworkStreamHost {
 public:
  std::string AskSaveFile(const std::string& location) override;
};

// The front end's part, wired by WirePlayer; null puts the one without dialogs back.
void SetNetworkStreamHost(NetworkStreamHost* host);

// The network source of playback, and of playlists named by a location; the start-up wires both
// (app/wiring.cpp).
StreamSource& TheNetworkSource();
PlaylistDownloader& TheNetworkPlaylists();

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
