// The engine and the playlist behind the dispatcher and the remote-control requests.
#include "shell/player_wiring.h"

#include <cctype>

#include "engine/audio_output.h"
#include "engine/engine_settings.h"
#include "engine/playback_control.h"
#include "engine/shell_hooks.h"
#include "platform/paths.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_files.h"
#include "settings/settings.h"
#include "tags/id3v1.h"
#include "ui/command_dispatch.h"
#include "ui/player_link.h"

namespace plovex {

// The lambdas capture nothing: state stays in the engine and the playlist, and the link only
// forwards calls. This has to run before a command goes through the link.
void WirePlayerLink() {
  PlayerLink& l = playerLink;
  l.play = [] { Play(); };
  l.stop = [] { Stop(); };
  l.pause = [] { Pause(); };
  l.unpause = [] { Unpause(); };
  l.requestSeek = [](int frame) { RequestSeek(frame); };
  l.outputTimeMs = [] { return GetOutputTime(); };
  l.setVolume = [](int v) { OutputSetVolume(v); };
  l.setBalance = [](int b) { OutputSetBalance(b); };
  l.playing = [] { return PlaybackPlaying(); };
  l.starting = [] { return PlaybackStarting(); };
  l.paused = [] { return PlaybackPaused(); };
  l.isStream = [] { return PlaybackIsStream(); };
  l.lengthSeconds = [] { return PlaybackLengthSeconds(); };
  l.totalFrames = [] { return PlaybackTotalFrames(); };
  l.seekRequest = [] { return PlaybackSeekRequest(); };
  l.streamTitleArrived = [] { StreamTitleArrived(); };
  l.count = [] { return static_cast<int>(PlaylistCount()); };
  l.moveCurrent = [](int d) { return static_cast<int>(PlaylistMoveCurrent(d)); };
  l.setCurrent = [](int i) { PlaylistSetCurrent(i); };
  // The file and title are not returned but written into the shared shell texts, where callers of
  // the link find them.
  l.getCurrent = [] {
    ShellTexts& t = CurrentShellTexts();
    PlaylistGetCurrent(&t.currentFile, &t.currentTitle);
  };
  l.currentLength = [] { return static_cast<int>(PlaylistCurrentLength()); };
  l.shuffleStep = [](int s) { return PlaylistShuffleStep(s); };
  l.markChanged = [] { PlaylistMarkChanged(); };
  l.clear = [] { PlaylistClear(); };
  l.addDirectory = [](const std::string& p) { PlaylistAddDirectory(p); };
  l.addAny = [](const std::string& n, int mode, int resolve) {
    PlaylistAddAny(n, mode, resolve != 0);
  };
  l.addFile = [](const std::string& n) { PlaylistAddFile(n); };
  l.loadM3u = [](const std::string& n, int mode) { PlaylistLoadM3u(n, mode); };
  l.loadPls = [](const std::string& n, int mode) { PlaylistLoadPls(n, mode); };
}

// Playback gets its source from the first call; the playlist code gets a hook that fetches a
// location into a local file and passes on DownloadLocation's result.
void WireNetworkStreams(const NetworkStreamHost& host) {
  InstallNetworkStreamSource(host);
  playlistHooks.downloadPlaylist = [](const std::string& location, const std::string& file) {
    return DownloadLocation(location, file);
  };
}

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

}  // namespace

// The functions query the engine and playlist at each call, so the host can be filled once.
// command, raise and open stay null here.
MprisHost EngineMprisHost() {
  MprisHost h;
  h.status = [] {
    // Tested before the pause state, so a stopped player reports stopped whatever PlaybackPaused
    // says.
    if (!PlaybackPlaying()) return static_cast<int>(MPRIS_STOPPED);
    return static_cast<int>(PlaybackPaused() ? MPRIS_PAUSED : MPRIS_PLAYING);
  };
  h.track = [] {
    MprisTrack t;
    // An empty list gives the default track, with index -1 and no texts.
    if (PlaylistCount() == 0) return t;
    std::string file, title;
    PlaylistGetCurrent(&file, &title);
    t.index = static_cast<int>(PlaylistMoveCurrent(0));
    t.title = title;
    if (IsLocation(file)) {
      t.url = file;
    } else if (!file.empty()) {
      t.url = FileUrl(file);
      // The tag is read once per file, not at every look.
      static std::string tagFile;
      // Kept between calls together with the file name it belongs to.
      static Id3v1Tag tag;
      if (tagFile != file) {
        tagFile = file;
        // Reset before reading, so a field ReadTag does not fill is empty instead of holding the
        // previous file's text.
        tag = Id3v1Tag();
        ReadTag(file, &tag);
      }
      if (!tag.title.empty()) t.title = tag.title;
      t.artist = tag.artist;
      t.album = tag.album;
    }
    // The engine's length is used during playback, the playlist's otherwise. 240 seconds become
    // 240000000 microseconds; zero or less becomes 0, for unknown.
    const int seconds = PlaybackPlaying() ? PlaybackLengthSeconds() : PlaylistCurrentLength();
    t.lengthUs = seconds > 0 ? int64_t(seconds) * 1000000 : 0;
    return t;
  };
  // Widened before the multiplication, since a 32-bit product would overflow after about 35
  // minutes.
  h.positionUs = [] { return int64_t(GetOutputTime()) * 1000; };
  h.canSeek = [] {
    // The two length tests match what seekMs needs to turn a time into a frame.
    return PlaybackPlaying() && !PlaybackIsStream() && PlaybackLengthSeconds() > 0 &&
           PlaybackTotalFrames() > 0;
  };
  h.volume = [] { return static_cast<int>(settings.volume); };
  // Stores the setting before the output and the display are told, so a refresh that reads it
  // finds the new value. The refresh callback may be null.
  h.setVolume = [](int v) {
    StoreSetting(settings.volume, v);
    OutputSetVolume(v);
    if (commandHost.refresh) commandHost.refresh(commandHost.context, REFRESH_VOLUME);
  };
  h.shuffle = [] { return settings.shuffle != 0; };
  h.repeat = [] { return settings.repeat != 0; };
  h.entries = [] { return static_cast<int>(PlaylistCount()); };
  h.seekMs = [](int64_t ms) {
    const int64_t length = PlaybackLengthSeconds();
    // Guards the division below.
    if (length <= 0) return;
    // Multiplied before dividing to keep the precision, in 64 bits: 60000 ms in a 240 second track
    // of 9600 frames is 60000 * 9600 / 240000 = frame 2400.
    const int64_t frame = ms * PlaybackTotalFrames() / (length * 1000);
    RequestSeek(static_cast<int>(frame < 0 ? 0 : frame));
  };
  return h;
}

// Unlike the media controls' host, this one passes engine units through: requestSeek takes a frame
// number, and outputTime is not scaled.
RemoteControlHost EngineRemoteControlHost() {
  RemoteControlHost h;
  h.playing = [] { return PlaybackPlaying() != 0; };
  h.paused = [] { return PlaybackPaused() != 0; };
  h.isStream = [] { return PlaybackIsStream() != 0; };
  h.outputTime = [] { return static_cast<int32_t>(GetOutputTime()); };
  h.totalFrames = [] { return static_cast<int32_t>(PlaybackTotalFrames()); };
  h.lengthSeconds = [] { return static_cast<int32_t>(PlaybackLengthSeconds()); };
  h.requestSeek = [](int32_t frame) { RequestSeek(frame); };
  h.play = [] { Play(); };
  return h;
}

}  // namespace plovex
