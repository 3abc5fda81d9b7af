#include "playlist/playlist_events.h"

namespace plovex {

namespace {
PlaylistEvents g_silentEvents;
PlaylistEvents* g_events = &g_silentEvents;
PlaylistDownloader g_noNetwork;
PlaylistDownloader* g_downloader = &g_noNetwork;
}  // namespace

void SetPlaylistEvents(PlaylistEvents* events) {
  g_events = events ? events : &g_silentEvents;
}
PlaylistEvents& CurrentPlaylistEvents() {
  return *g_events;
}
void SetPlaylistDownloader(PlaylistDownloader* downloader) {
  g_downloader = downloader ? downloader : &g_noNetwork;
}
PlaylistDownloader& CurrentPlaylistDownloader() {
  return *g_downloader;
}

}  // namespace plovex
