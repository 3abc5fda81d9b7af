// playerLink wired to the real engine and playlist.
#include "engine/audio_output.h"
#include "engine/playback_control.h"
#include "engine/shell_hooks.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_files.h"
#include "ui/player_link.h"

namespace plovex {

// Fills the shared playerLink in place, so code that calls through it reaches the engine and
// playlist only once this has run. A second run stores the same targets again.
void LinkRealPlayer() {
  PlayerLink& l = playerLink;
  l.play = Play;
  l.stop = Stop;
  l.pause = Pause;
  l.unpause = Unpause;
  l.requestSeek = RequestSeek;
  l.outputTimeMs = GetOutputTime;
  l.setVolume = OutputSetVolume;
  l.setBalance = OutputSetBalance;
  l.playing = PlaybackPlaying;
  l.paused = PlaybackPaused;
  l.isStream = PlaybackIsStream;
  l.lengthSeconds = PlaybackLengthSeconds;
  l.totalFrames = PlaybackTotalFrames;
  l.seekRequest = PlaybackSeekRequest;
  // Lambdas stand in where a playlist function's own signature does not fit the slot; here the
  // count is narrowed to int.
  l.count = [] { return static_cast<int>(PlaylistCount()); };
  l.moveCurrent = [](int d) { return static_cast<int>(PlaylistMoveCurrent(d)); };
  l.setCurrent = [](int i) { PlaylistSetCurrent(i); };
  // Nothing is returned: the file and title are written into the shell's texts, which are looked
  // up at each call rather than when the link is made.
  l.getCurrent = [] {
    ShellTexts& t = CurrentShellTexts();
    PlaylistGetCurrent(&t.currentFile, &t.currentTitle);
  };
  l.currentLength = [] { return static_cast<int>(PlaylistCurrentLength()); };
  l.shuffleStep = [](int step) { return PlaylistShuffleStep(step); };
  l.markChanged = PlaylistMarkChanged;
  l.clear = PlaylistClear;
  l.addDirectory = [](const std::string& path) { PlaylistAddDirectory(path); };
  // resolve arrives as an int, and a value other than 0 counts as true.
  l.addAny = [](const std::string& name, int mode, int resolve) {
    PlaylistAddAny(name, mode, resolve != 0);
  };
  l.addFile = [](const std::string& name) { PlaylistAddFile(name); };
  l.loadM3u = [](const std::string& name, int mode) { PlaylistLoadM3u(name, mode); };
  l.loadPls = [](const std::string& name, int mode) { PlaylistLoadPls(name, mode); };
}

}  // namespace plovex
