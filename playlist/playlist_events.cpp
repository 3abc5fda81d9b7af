/*
 * Keeps one process-wide seam for the events and one for the downloader, which the setters and
 * getters share. Each is a function-local static, built on first use, so it exists whichever call
 * comes first.
 */
#include "playlist/playlist_events.h"

#include "platform/seam.h"

namespace plovex {

namespace {
Seam<PlaylistEvents, SilentPlaylistEvents>& TheEvents() {
  static Seam<PlaylistEvents, SilentPlaylistEvents> seam;
  return seam;
}
Seam<PlaylistDownloader, SilentPlaylistDownloader>& TheDownloader() {
  static Seam<PlaylistDownloader, SilentPlaylistDownloader> seam;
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
