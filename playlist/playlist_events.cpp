#include "playlist/playlist_events.h"

#include "platform/seam.h"

namespace plovex {

namespace {
Seam<PlaylistEvents>& TheEvents() {
  static Seam<PlaylistEvents> seam;
  return seam;
}
Seam<PlaylistDownloader>& TheDownloader() {
  static Seam<PlaylistDownloader> seam;
  return seam;
}
}  // namespace

void SetPlaylistEvents(PlaylistEvents* events) {
  TheEvents().Set(events);
}
PlaylistEvents& CurrentPlaylistEvents() {
  return TheEvents().Get();
}
void SetPlaylistDownloader(PlaylistDownloader* downloader) {
  TheDownloader().Set(downloader);
}
PlaylistDownloader& CurrentPlaylistDownloader() {
  return TheDownloader().Get();
}

}  // namespace plovex
