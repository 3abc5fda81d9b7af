// The media controls' view of the real engine and playlist.
#include "mpris/mpris_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "commands/command_dispatch.h"
#include "engine/audio_output.h"
#include "engine/engine_settings.h"
#include "engine/playback_control.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "sources/source_cover.h"
#include "sources/source_tags.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"

namespace plovex {

namespace {

// A local name as a file:// address: every byte but the unreserved ones and '/' percent-encoded.
std::string FileUrl(const std::string& name) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : AbsolutePath(name)) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += HEX[c >> 4];
      url += HEX[c & 15];
    }
  }
  return url;
}

struct TrackTexts {
  std::string title, artist, album, genre, albumArtist, cover;
  int trackNumber = 0;
};

// Title, artist, album, genre and track: a FLAC or Ogg file's from its comments; any other's from
// the ID3v2 tag at the start where it has them, else from the ID3v1 tag at the end, field by
// field, as the playlist's titles take them; the album artist from the ID3v2 tag. The cover's
// copy in the cache.
TrackTexts ReadTrackTexts(const std::string& file) {
  TrackTexts t;
  t.cover = CoverFileFor(file);
  SourceTags comments;
  if (ReadSourceTags(file, &comments)) {
    t.title = comments.title;
    t.artist = comments.artist;
    t.album = comments.album;
    t.genre = comments.genre;
    t.albumArtist = comments.albumArtist;
    t.trackNumber = std::max(0, std::atoi(comments.track.c_str()));
    return t;
  }
  Id3v2Fields v2;
  const int fd = OpenRegularFile(file);
  if (fd >= 0) {
    struct stat st {};
    if (fstat(fd, &st) == 0) ReadId3v2FromFile(fd, st.st_size, &v2);
    close(fd);
  }
  Id3v1Tag v1;
  ReadTag(file, &v1);
  t.title = !v2.title.empty() ? v2.title : v1.title;
  t.artist = !v2.artist.empty() ? v2.artist : v1.artist;
  t.album = !v2.album.empty() ? v2.album : v1.album;
  t.genre = !v2.genre.empty() ? v2.genre : std::string(GenreName(v1.genre));
  t.albumArtist = v2.albumArtist;
  t.trackNumber = std::max(0, std::atoi(v2.track.c_str()));  // "3" or "3/12"
  return t;
}

}  // namespace

int EngineMprisHost::Status() {
  if (!PlaybackPlaying()) return MPRIS_STOPPED;
  return PlaybackPaused() ? MPRIS_PAUSED : MPRIS_PLAYING;
}

MprisTrack EngineMprisHost::Track() {
  MprisTrack t;
  if (PlaylistCount() == 0) return t;
  std::string file, title;
  t.index = static_cast<int>(PlaylistMoveCurrent(0));
  // The entry's own title, without the number the main window puts before it.
  PlaylistGetEntry(t.index, &file, &title);
  t.title = title;
  if (IsLocation(file)) {
    t.url = file;
  } else if (!file.empty()) {
    t.url = FileUrl(file);
    // The tags are read once per file, not at every look.
    static std::string tagFile;
    static TrackTexts texts;
    if (tagFile != file) {
      tagFile = file;
      texts = ReadTrackTexts(file);
    }
    if (!texts.title.empty()) t.title = texts.title;
    t.artist = texts.artist;
    t.album = texts.album;
    t.genre = texts.genre;
    t.albumArtist = texts.albumArtist;
    t.trackNumber = texts.trackNumber;
    if (!texts.cover.empty()) {
      t.artPath = texts.cover;
      t.artUrl = FileUrl(texts.cover);
    }
  }
  const int seconds = PlaybackPlaying() ? PlaybackLengthSeconds() : PlaylistCurrentLength();
  t.lengthUs = seconds > 0 ? int64_t(seconds) * 1000000 : 0;
  return t;
}

int64_t EngineMprisHost::PositionUs() {
  return int64_t(GetOutputTime()) * 1000;
}

bool EngineMprisHost::CanSeek() {
  return PlaybackPlaying() && !PlaybackIsStream() && PlaybackLengthSeconds() > 0 &&
         PlaybackTotalFrames() > 0;
}

int EngineMprisHost::Volume() {
  return static_cast<int>(settings.volume);
}

void EngineMprisHost::SetVolume(int v) {
  StoreSetting(settings.volume, v);
  OutputSetVolume(v);
  CurrentCommandWindow().Refresh(REFRESH_VOLUME);
}

bool EngineMprisHost::Shuffle() {
  return settings.shuffle != 0;
}

bool EngineMprisHost::Repeat() {
  return settings.repeat != 0;
}

int EngineMprisHost::Entries() {
  return static_cast<int>(PlaylistCount());
}

void EngineMprisHost::SeekMs(int64_t ms) {
  const int64_t length = PlaybackLengthSeconds();
  if (length <= 0) return;
  const int64_t frame = ms * PlaybackTotalFrames() / (length * 1000);
  RequestSeek(static_cast<int>(frame < 0 ? 0 : frame));
}

void EngineMprisHost::Open(const std::string& name) {
  HandleDroppedFiles({name}, false);
}

bool EngineMprisHost::NotifySongs() {
  return settings.notifySongs != 0;
}

}  // namespace plovex
