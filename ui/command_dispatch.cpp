/*
 * Turns a command id into work on the player, the settings and the window. DispatchCommand()
 * switches on the id; longer commands have helpers, some of which call DispatchCommand() again to
 * reuse another command. Playback and playlist go through the Link calls, while the window is
 * reached through the callbacks in commandHost, each tested for null before use. Commands that
 * change the current entry move the position first, then fetch the entry with LinkGetCurrent(),
 * then play or stop. With shuffle on, LinkShuffleStep() takes part in the move.
 */
#include "ui/command_dispatch.h"

#include "engine/shell_hooks.h"
#include "plugins/vis_plugin_host.h"
#include "settings/settings.h"
#include "ui/command_table.h"
#include "ui/player_link.h"

#include <chrono>
#include <thread>

namespace plovex {

CommandHost commandHost;
int preferencesStartPage = 0;

namespace {

void RefreshHost(int what) {
  if (commandHost.refresh) commandHost.refresh(commandHost.context, what);
}
void SetCheck(int id, int on) {
  if (commandHost.setCheck) commandHost.setCheck(commandHost.context, id, on ? 1 : 0);
}
void ApplyModes() {
  if (commandHost.applyWindowModes) commandHost.applyWindowModes(commandHost.context);
}
void SendTimer(int id) {
  if (commandHost.sendTimer) commandHost.sendTimer(commandHost.context, id);
}
// Without a host window the answer is -1, not 0, because the jump commands take 0 as a real
// result: the first entry or the start of the track.
int Later(int id) {
  return commandHost.laterWindow ? commandHost.laterWindow(commandHost.context, id) : -1;
}

bool CurrentFileEmpty() {
  return CurrentShellTexts().currentFile.empty();
}

// Play (40045), and its Shift and Ctrl variants 40145 and 40155.
void PlayCommand(int id) {
  if (!LinkPlaying()) {
    // Cleared first so that a name left from an earlier entry can't pass for a current one: if
    // LinkGetCurrent() supplies none, the name stays empty and the file dialog opens instead of
    // playback starting.
    CurrentShellTexts().currentFile.clear();
    LinkGetCurrent();
    if (id == CMD_PLAY_OPEN_LOCATION)
      DispatchCommand(CMD_PLAY_LOCATION);
    else if (!CurrentFileEmpty() && id != CMD_PLAY_OPEN_FILES)
      LinkPlay();
    else
      DispatchCommand(CMD_PLAY_FILE);
    return;
  }
  if (id == CMD_PLAY_OPEN_LOCATION) {
    DispatchCommand(CMD_PLAY_LOCATION);
  } else if (id == CMD_PLAY_OPEN_FILES) {
    DispatchCommand(CMD_PLAY_FILE);
  } else if (LinkPaused()) {
    LinkUnpause();
  } else {
    // Already playing and not paused: Play fetches the current entry again and restarts it.
    LinkGetCurrent();
    LinkPlay();
  }
}

// After the current entry changed: restart when playing, else refresh the stopped displays.
void RestartOrRefresh() {
  LinkGetCurrent();
  if (LinkPlaying()) {
    LinkStop();
    LinkPlay();
  } else {
    LinkStop();
  }
}

void Previous() {
  int moved = 1;
  // LinkMoveCurrent() moves as well as tests, and it is skipped under shuffle by the short
  // circuit. A negative result means there was no entry to move to; with repeat on, the huge step
  // below then goes for the far end of the list.
  if (!settings.shuffle && LinkMoveCurrent(-1) < 0) {
    moved = 0;
    if (settings.repeat) {
      LinkMoveCurrent(1000000000);
      moved = 1;
    }
  }
  if (!moved || LinkCount() == 0) return;
  if (settings.shuffle && LinkShuffleStep(-1) == 1) return;
  RestartOrRefresh();
}

void Next() {
  // At the end of the list without repeat the command returns here, leaving playback as it is.
  // With repeat it goes on from entry 0.
  if (!settings.shuffle && LinkMoveCurrent(1) < 0) {
    if (!settings.repeat) return;
    LinkSetCurrent(0);
    RestartOrRefresh();
    return;
  }
  if (LinkCount() == 0) return;
  if (settings.shuffle && LinkShuffleStep(1) == 1) {
    if (!settings.repeat) return;
    LinkShuffleStep(-1000000000);
  }
  RestartOrRefresh();
}

// Keeps the player's state after a jump within the list: a playing player starts the new entry, a
// stopped one goes through LinkStop().
void PlayOrStop() {
  LinkGetCurrent();
  if (LinkPlaying())
    LinkPlay();
  else
    LinkStop();
}

void StartOfList() {
  LinkSetCurrent(0);
  if (settings.shuffle) LinkShuffleStep(-1000000000);
  PlayOrStop();
}

void EndOfList() {
  LinkSetCurrent(1000000000);
  if (settings.shuffle) {
    LinkShuffleStep(-1000000000);
    LinkShuffleStep(LinkCount() - 1);
  }
  PlayOrStop();
}

void TenTracks(int id) {
  bool wasPlaying = LinkPlaying();
  // Stopped first so that each of the ten steps finds the player idle and only moves the position;
  // otherwise every step would start a track. Playback resumes once, on the entry finally reached.
  if (wasPlaying) LinkStop();
  for (int i = 0; i < 10; ++i) DispatchCommand(id);
  if (wasPlaying) LinkPlay();
}

// Sends 256 falling levels 7 ms apart, so the caller is held for about 1.8 seconds. From volume 51
// the step is about 0.2: halfway the level is 25, and the last one, 51/256, is cut to 0 before the
// stop.
void FadeOut() {
  double v = settings.volume;
  double step = settings.volume / 256.0;
  for (int i = 0; i < 256; ++i) {
    if (v < 0) v = 0;
    LinkSetVolume(static_cast<int>(v));
    v -= step;
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  LinkStop();
}

void Volume(int up) {
  auto& v = settings.volume;
  if (v == 255) return;
  // Steps of two are held within 0 to 51: 50 goes up to 51, and 1 goes down to 0.
  if (up)
    v = v + 2 > 51 ? 51 : v + 2;
  else
    v = v < 2 ? 0 : v - 2;
  LinkSetVolume(v);
  RefreshHost(REFRESH_VOLUME);
}

// Maps a time to a frame by proportion: 5000 ms in a 200 second track of 8000 frames gives frame
// 200. An unknown length gives 0, which also avoids dividing by zero, and a time before the start,
// as when stepping back 5 seconds from second 3, gives 0 too.
int FrameOfMs(double ms) {
  int length = LinkLengthSeconds();
  if (length <= 0) return 0;
  double frame = ms * 0.001 * LinkTotalFrames() / length;
  return frame < 0 ? 0 : static_cast<int>(frame);
}

void Seek5(int forward) {
  if (LinkIsStream() || !LinkPlaying()) return;
  double t = LinkOutputTimeMs() + (forward ? 5000.0 : -5000.0);
  LinkRequestSeek(FrameOfMs(t));
  RefreshHost(REFRESH_PLAY_TIME);
}

void JumpToTime() {
  if (!LinkPlaying() || LinkIsStream()) return;
  int m = Later(CMD_JUMP_TO_TIME);
  if (m < 0) return;
  // The integer division drops the part below a second, so 83500 ms seeks to 83000.
  LinkRequestSeek(FrameOfMs((m / 1000) * 1000.0));
  RefreshHost(REFRESH_PLAY_TIME);
}

void JumpToFile() {
  int i = Later(CMD_JUMP_TO_FILE);
  // A move by 0 serves as a query for the current index. Choosing the entry that is already
  // current does nothing, so it is not restarted.
  if (i >= 0 && i != LinkMoveCurrent(0)) {
    LinkSetCurrent(i);
    LinkGetCurrent();
    LinkPlay();
  }
}

void PlayDirectory() {
  std::string path;
  // The list is cleared only after a folder was chosen, so cancelling leaves it untouched.
  if (!commandHost.browseFolder || !commandHost.browseFolder(commandHost.context, &path)) return;
  LinkClear();
  LinkAddDirectory(path);
  LinkRefillEditor();
  LinkSetCurrent(0);
  if (settings.shuffle) LinkShuffleStep(-1000000000);
  LinkGetCurrent();
  LinkPlay();
}

template <typename T>
void Toggle(T& flag) {
  flag = !flag;
}

}  // namespace

int DispatchCommand(int id) {
  switch (id) {
    case CMD_EXIT:
      if (commandHost.destroyWindow) commandHost.destroyWindow(commandHost.context);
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
        LinkMarkChanged();
        // While a track plays it is left alone. When stopped, the shuffle position is reset and
        // the title redrawn, so the display shows the entry that Play would start.
        if (!LinkPlaying()) {
          LinkShuffleStep(-1000000000);
          LinkGetCurrent();
          RefreshHost(REFRESH_TITLE);
        }
      }
      break;
    case CMD_PLAY_FILE:
      if (commandHost.openFiles) commandHost.openFiles(commandHost.context);
      LinkRefillEditor();
      break;
    case CMD_TIME_ELAPSED:
    case CMD_TIME_REMAINING:
      // Assigned from the id rather than toggled, so choosing the same mode twice changes nothing
      // and the two check marks stay opposite.
      settings.timeRemaining = id == CMD_TIME_REMAINING;
      SetCheck(CMD_TIME_ELAPSED, !settings.timeRemaining);
      SetCheck(CMD_TIME_REMAINING, settings.timeRemaining);
      SendTimer(TIMER_PLAY_TIME);
      break;
    case CMD_MAIN_MENU:
      if (commandHost.showMainMenu) commandHost.showMainMenu(commandHost.context);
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
      if (LinkPlaying()) {
        if (LinkPaused())
          LinkUnpause();
        else
          LinkPause();
      }
      break;
    case CMD_STOP:
      // A stream still connecting is given up as well.
      if (LinkPlaying() || LinkStarting()) LinkStop();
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
      if (commandHost.cycleForeground) commandHost.cycleForeground(commandHost.context);
      break;
    case CMD_WINDOWSHADE:
      Toggle(settings.windowShade);
      ApplyModes();
      RefreshHost(REFRESH_TITLEBAR);
      SendTimer(TIMER_PLAY_TIME);
      if (commandHost.clearAltTitleBar) commandHost.clearAltTitleBar(commandHost.context);
      break;
    case CMD_BACK_5S_MENU:
      DispatchCommand(CMD_BACK_5S);
      break;
    case CMD_FORWARD_5S_MENU:
      DispatchCommand(CMD_FORWARD_5S);
      break;
    case CMD_STOP_FADEOUT:
      if (LinkPlaying()) FadeOut();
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
      if (commandHost.openLocation) commandHost.openLocation(commandHost.context);
      LinkRefillEditor();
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
        if (commandHost.setTimer) commandHost.setTimer(commandHost.context, 39, 200);
      } else {
        if (commandHost.killTimer) commandHost.killTimer(commandHost.context, 39);
        RefreshHost(REFRESH_SCROLL_RESET);
      }
      break;
    case CMD_VIS_SETUP:
    case CMD_PLUGIN_SETUP:
      // Set before the window is requested, because the preferences take their start page from
      // this variable.
      preferencesStartPage = id == CMD_VIS_SETUP ? 2 : 7;
      Later(CMD_PREFERENCES);
      break;
    case CMD_VIS_PLUGIN:
      ToggleVisPlugin();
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

void HandleEndOfTrack() {
  // Next() would not do here: once stopped, RestartOrRefresh() would take its idle branch and
  // start nothing. So the moves are repeated below, each ending in LinkPlay().
  LinkStop();
  if (LinkCount() == 0) {
    if (settings.repeat) LinkPlay();
    return;
  }
  if (!settings.shuffle) {
    if (LinkMoveCurrent(1) < 0) {
      if (!settings.repeat) return;
      LinkSetCurrent(0);
    }
    LinkGetCurrent();
    LinkPlay();
    return;
  }
  if (LinkShuffleStep(1) == 1 && !settings.repeat) return;
  LinkGetCurrent();
  LinkPlay();
}

void HandleDroppedFiles(const std::vector<std::string>& names, bool shift) {
  // With Shift the names are added to the existing list, and neither the position nor playback is
  // touched here. Without it the list is emptied, refilled, set to its start and played, with the
  // position settled before LinkGetCurrent() fetches the entry.
  bool replace = !shift;
  if (replace) {
    LinkClear();
    LinkShuffleStep(0);
  }
  for (const std::string& n : names) LinkAddAny(n, 1, 1);
  if (replace) {
    if (settings.shuffle)
      LinkShuffleStep(-1000000000);
    else
      LinkSetCurrent(0);
    LinkGetCurrent();
  }
  LinkRefillEditor();
  if (replace) LinkPlay();
}

}  // namespace plovex
