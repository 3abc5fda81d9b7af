/*
 * Turns a command id into calls on the playlist, the transport, the settings and the served
 * window. DispatchCommand is the centre: helpers do the longer jobs, and some send further ids
 * back through it, so it has to stay re-entrant. Playback steps share one order: the playlist
 * settles on an entry, GetCurrent fetches it, then the transport plays it or refreshes the stopped
 * displays. The end of a track and dropped files follow the same path from outside the switch. All
 * drawing and dialogs go through the one window held in the seam, so SetCommandWindow has to run
 * before they can show anything.
 */
#include "commands/command_dispatch.h"
#include "platform/protocol.h"
#include "platform/seam.h"

#include "commands/command_table.h"
#include "commands/player_control.h"
#include "commands/window_registry.h"
#include "engine/engine_shell.h"
#include "engine/plugin_host.h"
#include "settings/settings.h"

#include <chrono>
#include <thread>

namespace plovex {

int preferencesStartPage = 0;

namespace {

// The static lives inside the function, so it is built on the first call and can be used during
// static initialisation too.
Seam<CommandWindow, SilentCommandWindow>& TheWindow() {
  static Seam<CommandWindow, SilentCommandWindow> seam;
  return seam;
}

CommandWindow& Window() {
  return TheWindow().Get();
}
void RefreshHost(int what) {
  Window().Refresh(what);
}
void SetCheck(int id, int on) {
  Window().SetCheck(id, on ? 1 : 0);
}
void ApplyModes() {
  Window().ApplyWindowModes();
}
void SendTimer(int id) {
  Window().SendTimer(id);
}
// The registered window or dialog of a command; -1 when there is none (or it was cancelled).
int Later(int id) {
  // A command without a registered window gives the same -1 as a cancelled dialog, so callers need
  // only one test.
  if (FindSecondaryWindow(id) == nullptr) {
    Window().NoWindowFor(id);
    return -1;
  }
  return RunSecondaryWindow(id);
}

bool CurrentFileEmpty() {
  return CurrentShellTexts().currentFile.empty();
}

// Play (40045), and its Shift and Ctrl variants 40145 and 40155.
void PlayCommand(int id) {
  if (!Transport().Playing()) {
    // Cleared first so that an older name cannot pass for the current entry. If it is still empty
    // after GetCurrent, plain Play opens the file dialog instead.
    CurrentShellTexts().currentFile.clear();
    ListControl().GetCurrent();
    if (id == CMD_PLAY_OPEN_LOCATION)
      DispatchCommand(CMD_PLAY_LOCATION);
    else if (!CurrentFileEmpty() && id != CMD_PLAY_OPEN_FILES)
      Transport().Play();
    else
      DispatchCommand(CMD_PLAY_FILE);
    return;
  }
  // The two dialog ids are tested before the pause state, so they open their dialog even while
  // paused. Only plain Play resumes, or restarts the current entry.
  if (id == CMD_PLAY_OPEN_LOCATION) {
    DispatchCommand(CMD_PLAY_LOCATION);
  } else if (id == CMD_PLAY_OPEN_FILES) {
    DispatchCommand(CMD_PLAY_FILE);
  } else if (Transport().Paused()) {
    Transport().Unpause();
  } else {
    ListControl().GetCurrent();
    Transport().Play();
  }
}

// After the current entry changed: restart when playing, else refresh the stopped displays.
void RestartOrRefresh() {
  ListControl().GetCurrent();
  if (Transport().Playing()) {
    Transport().Stop();
    Transport().Play();
  } else {
    Transport().Stop();
  }
}

void Previous() {
  if (ListControl().Previous()) RestartOrRefresh();
}

void Next() {
  if (ListControl().Next()) RestartOrRefresh();
}

// A playing track gives way to the new entry at once; when stopped, Stop is called just to refresh
// the stopped displays.
void PlayOrStop() {
  ListControl().GetCurrent();
  if (Transport().Playing())
    Transport().Play();
  else
    Transport().Stop();
}

void StartOfList() {
  ListControl().ToStart();
  PlayOrStop();
}

void EndOfList() {
  ListControl().ToEnd();
  PlayOrStop();
}

// Stopping first sends the ten steps through the stopped branch of RestartOrRefresh, so no entry
// on the way is started. Play then starts only the one reached.
void TenTracks(int id) {
  bool wasPlaying = Transport().Playing();
  if (wasPlaying) Transport().Stop();
  for (int i = 0; i < 10; ++i) DispatchCommand(id);
  if (wasPlaying) Transport().Play();
}

// Lowers the transport volume in 256 steps of 7 ms, at least 1792 ms in all, and blocks the
// calling thread meanwhile. The falling value is a double because the step is usually a fraction:
// a volume of 128 gives 0.5. settings.volume itself is not changed.
void FadeOut() {
  double v = settings.volume;
  double step = settings.volume / 256.0;
  for (int i = 0; i < 256; ++i) {
    if (v < 0) v = 0;
    Transport().SetVolume(static_cast<int>(v));
    v -= step;
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  Transport().Stop();
}

void Volume(int up) {
  const int v = settings.volume;
  if (v == 255) return;
  settings.volume.Set(up ? (v + 2 > 51 ? 51 : v + 2) : (v < 2 ? 0 : v - 2));
  Transport().SetVolume(settings.volume);
  RefreshHost(REFRESH_VOLUME);
}

// With 8000 frames in 200 seconds, 5000 ms gives 5 * 8000 / 200 = frame 200. A length of zero or
// less returns 0 before the division, and a negative time gives frame 0.
int FrameOfMs(double ms) {
  int length = Transport().LengthSeconds();
  if (length <= 0) return 0;
  double frame = ms * 0.001 * Transport().TotalFrames() / length;
  return frame < 0 ? 0 : static_cast<int>(frame);
}

void Seek5(int forward) {
  if (Transport().IsStream() || !Transport().Playing()) return;
  // Going back from 3000 ms gives -2000, which FrameOfMs turns into frame 0.
  double t = Transport().OutputTimeMs() + (forward ? 5000.0 : -5000.0);
  Transport().RequestSeek(FrameOfMs(t));
  RefreshHost(REFRESH_PLAY_TIME);
}

void JumpToTime() {
  if (!Transport().Playing() || Transport().IsStream()) return;
  int m = Later(CMD_JUMP_TO_TIME);
  if (m < 0) return;
  // The integer division drops the part below a second: 65900 becomes 65, so the seek goes to
  // 65000 ms.
  Transport().RequestSeek(FrameOfMs((m / 1000) * 1000.0));
  RefreshHost(REFRESH_PLAY_TIME);
}

void JumpToFile() {
  if (ListControl().JumpTo(Later(CMD_JUMP_TO_FILE))) {
    ListControl().GetCurrent();
    Transport().Play();
  }
}

void PlayDirectory() {
  std::string path;
  // The list is cleared only once a folder was chosen, so a cancelled browser leaves it as it was.
  if (!Window().BrowseFolder(&path)) return;
  ListControl().Clear();
  Adding().AddDirectory(path);
  CurrentCommandWindow().RefillEditor();
  ListControl().SetCurrent(0);
  // The shuffle restart follows SetCurrent(0) and precedes GetCurrent, so the entry fetched is the
  // one shuffle settled on.
  if (settings.shuffle) ListControl().ShuffleStep(SHUFFLE_RESTART);
  ListControl().GetCurrent();
  // A folder whose add was stopped keeps what was found, and stays stopped.
  if (Adding().AddingStopped()) {
    Transport().Stop();
    return;
  }
  Transport().Play();
}

// Plain fields use this overload; for a SharedSetting the compiler prefers the more specialised
// one below.
template <typename T>
void Toggle(T& flag) {
  flag = !flag;
}
// A field the decode and output threads read changes in one whole store.
template <typename T>
void Toggle(SharedSetting<T>& flag) {
  flag.Set(!flag.Get());
}

}  // namespace

void SetCommandWindow(CommandWindow* window) {
  TheWindow().Set(window);
}

CommandWindow& CurrentCommandWindow() {
  return TheWindow().Get();
}

// The result tells whether the id is known, not whether anything happened: Pause while stopped
// still returns 1.
int DispatchCommand(int id) {
  switch (id) {
    case CMD_EXIT:
      // A long add in progress ends first; the window exits once it has returned.
      Adding().StopAdding();
      Window().DestroyWindow();
      break;
    case CMD_PREFERENCES:
    case CMD_EQ_WINDOW:
    case CMD_EDITOR_WINDOW:
    case CMD_ABOUT:
      Later(id);
      break;
    case CMD_ALWAYS_ON_TOP:
      Toggle(settings.alwaysOnTop);
      ApplyModes();
      break;
    case CMD_REPEAT:
      Toggle(settings.repeat);
      SetCheck(CMD_REPEAT, settings.repeat);
      RefreshHost(REFRESH_REPEAT);
      break;
    case CMD_SHUFFLE:
      Toggle(settings.shuffle);
      SetCheck(CMD_SHUFFLE, settings.shuffle);
      RefreshHost(REFRESH_SHUFFLE);
      if (settings.shuffle) {
        const bool playing = Transport().Playing() != 0;
        ListControl().ShuffleSwitchedOn(playing);
        // While stopped, switching shuffle on may leave another entry current, so it is fetched
        // again and its title drawn.
        if (!playing) {
          ListControl().GetCurrent();
          RefreshHost(REFRESH_TITLE);
        }
      }
      break;
    case CMD_PLAY_FILE:
      Window().OpenFiles();
      CurrentCommandWindow().RefillEditor();
      break;
    case CMD_TIME_ELAPSED:
    case CMD_TIME_REMAINING:
      settings.timeRemaining = id == CMD_TIME_REMAINING;
      SetCheck(CMD_TIME_ELAPSED, !settings.timeRemaining);
      SetCheck(CMD_TIME_REMAINING, settings.timeRemaining);
      // Runs the timer's handler now, so the display changes without waiting for the next tick.
      SendTimer(TIMER_PLAY_TIME);
      break;
    case CMD_MAIN_MENU:
      Window().ShowMainMenu();
      break;
    case CMD_PREVIOUS:
      Previous();
      break;
    case CMD_PREVIOUS_REMOTE:
      Previous();
      return 0;
    case CMD_PLAY:
    case CMD_PLAY_OPEN_FILES:
    case CMD_PLAY_OPEN_LOCATION:
      PlayCommand(id);
      break;
    case CMD_PAUSE:
      if (Transport().Playing()) {
        if (Transport().Paused())
          Transport().Unpause();
        else
          Transport().Pause();
      }
      break;
    case CMD_STOP:
      // A long add in progress ends with what it found; a stream still connecting is given up.
      Adding().StopAdding();
      if (Transport().Playing() || Transport().Starting()) Transport().Stop();
      break;
    case CMD_NEXT:
      Next();
      break;
    case CMD_VOLUME_UP:
    case CMD_VOLUME_DOWN:
      Volume(id == CMD_VOLUME_UP);
      break;
    case CMD_FORWARD_5S:
    case CMD_BACK_5S:
      Seek5(id == CMD_FORWARD_5S);
      break;
    case CMD_CYCLE_WINDOWS:
      Window().CycleForeground();
      break;
    case CMD_WINDOWSHADE:
      Toggle(settings.windowShade);
      ApplyModes();
      RefreshHost(REFRESH_TITLEBAR);
      SendTimer(TIMER_PLAY_TIME);
      Window().ClearAltTitleBar();
      break;
    case CMD_BACK_5S_MENU:
      DispatchCommand(CMD_BACK_5S);
      break;
    case CMD_FORWARD_5S_MENU:
      DispatchCommand(CMD_FORWARD_5S);
      break;
    case CMD_STOP_FADEOUT:
      if (Transport().Playing()) FadeOut();
      break;
    case CMD_START_OF_LIST:
      StartOfList();
      break;
    case CMD_END_OF_LIST:
      EndOfList();
      break;
    case CMD_DOUBLE_SIZE:
      Toggle(settings.doubleSize);
      ApplyModes();
      break;
    case CMD_PLAY_LOCATION:
      Window().OpenLocation();
      CurrentCommandWindow().RefillEditor();
      break;
    case CMD_EASYMOVE:
      Toggle(settings.easyMove);
      SetCheck(CMD_EASYMOVE, settings.easyMove);
      break;
    case CMD_PLAY_DIRECTORY:
      PlayDirectory();
      break;
    case CMD_FILE_INFO:
      if (!CurrentFileEmpty()) Later(id);
      break;
    case CMD_AUTOSCROLL:
      Toggle(settings.autoScrollTitle);
      if (settings.autoScrollTitle) {
        Window().SetTimer(TIMER_SCROLL, TIMER_SCROLL_MS);
      } else {
        Window().KillTimer(TIMER_SCROLL);
        RefreshHost(REFRESH_SCROLL_RESET);
      }
      break;
    case CMD_VIS_SETUP:
    case CMD_PLUGIN_SETUP:
      // Set before Later, because the preferences take their start page from it when they open.
      preferencesStartPage = id == CMD_VIS_SETUP ? 2 : 7;
      Later(CMD_PREFERENCES);
      break;
    case CMD_VIS_PLUGIN:
      CurrentPluginHost().ToggleVisPlugin();
      break;
    case CMD_JUMP_TO_TIME:
      JumpToTime();
      break;
    case CMD_JUMP_TO_FILE:
      JumpToFile();
      break;
    case CMD_TEN_FORWARD:
      TenTracks(CMD_NEXT);
      break;
    case CMD_TEN_BACK:
      TenTracks(CMD_PREVIOUS);
      break;
    case CMD_EXTRA_HIGH_QUALITY:
      Toggle(settings.extraHighQuality);
      RefreshHost(REFRESH_INDICATORS);
      SetCheck(CMD_EXTRA_HIGH_QUALITY, settings.extraHighQuality);
      break;
    default:
      return 0;
  }
  return 1;
}

void HandleEndOfTrack(uint64_t wParam) {
  // Stop comes before every test, so the early returns below all leave the player stopped.
  Transport().Stop();
  if (wParam == END_OF_TRACK_GAVE_UP) return;
  if (Transport().OutputFailed())
    return;  // said in a message; the next track would fail the same way
  const bool empty = ListControl().Count() == 0;
  if (!ListControl().AdvanceAtEnd()) return;
  // An empty list with repeat on plays again what was playing.
  if (!empty) ListControl().GetCurrent();
  Transport().Play();
}

void HandleDroppedFiles(const std::vector<std::string>& names, bool shift) {
  // With Shift held the names are only added: the current entry and playback stay untouched, and
  // the work ends after the editor is refilled.
  bool replace = !shift;
  if (replace) {
    ListControl().Clear();
    ListControl().ShuffleStep(0);
  }
  // A stopped add ends the drop there: the names after it are left out and nothing starts.
  bool stopped = false;
  for (const std::string& n : names) {
    Adding().AddAny(n, 1, 1);
    // The assignment inside the condition keeps the answer for after the loop, where it chooses
    // between Stop and Play.
    if ((stopped = Adding().AddingStopped())) break;
  }
  if (replace) {
    if (settings.shuffle)
      ListControl().ShuffleStep(SHUFFLE_RESTART);
    else
      ListControl().SetCurrent(0);
    ListControl().GetCurrent();
  }
  CurrentCommandWindow().RefillEditor();
  if (!replace) return;
  if (stopped)
    Transport().Stop();  // the stopped displays of the new first entry
  else
    Transport().Play();
}

}  // namespace plovex
