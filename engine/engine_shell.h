// The engine's view of the shell: everything playback tells the windows goes through this one
// interface. The main window implements it, the terminal front end too; tests and tools use the
// headless shell (engine/headless_host.h). Until one is wired, SilentEngineShell answers.
// Operations marked "any thread" may come from the decode thread and must not touch widgets
// directly; the others come on the UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/protocol.h"

namespace plovex {

// Play-state indicator codes.
enum : int {
  PLAY_INDICATOR_BLANK = 0,
  PLAY_INDICATOR_PLAYING = 1,
  PLAY_INDICATOR_STOPPED = 2,
  PLAY_INDICATOR_PAUSED = 4,
  PLAY_INDICATOR_OUT_OF_SYNC = 8,
};

// Message box icons.
enum : int { MESSAGE_ICON_WARNING = 1, MESSAGE_ICON_ERROR = 2, MESSAGE_ICON_INFO = 3 };

inline constexpr const char* PRODUCT_NAME = "Plovex";
inline constexpr const char* VERSION_TEXT = "1.72";

class EngineShell {
 public:
  virtual ~EngineShell() = default;

  // Any thread. The play indicator: one of the PLAY_INDICATOR codes.
  virtual void DrawPlayIndicator(int state) = 0;
  // Any thread (the decode thread refreshes it when the bitrate changes). kbps and kHz displays;
  // negative values keep the last ones.
  virtual void DrawStreamInfo(int kbps, int khz) = 0;
  // The mono/stereo indicator: 1, 2, or 0 for neither.
  virtual void DrawIndicators(int channels) = 0;
  // The song-title display shows currentTitle with this length in seconds.
  virtual void DrawSongTitle(int seconds) = 0;
  // The position slider back at its start (a local file began).
  virtual void ResetPositionSlider() = 0;
  // Every display in its stopped state: play indicator 2, channels 0, buttons and sliders from
  // their settings, the title with the entry's stored length, the position cleared.
  virtual void ShowStopped() = 0;
  // The main window's caption (and the tray icon's tip).
  virtual void SetCaption(const std::string& text) = 0;
  // The wait cursor on (1) or off (0).
  virtual void WaitCursor(int on) = 0;
  // A message box; ownedByMain 0 means no owner window. caption may be empty ("").
  virtual void MessageBox(const std::string& text, const char* caption, int icon,
                          int ownedByMain) = 0;
  // Any thread: queue a message to the main window procedure.
  virtual void PostMessage(int message, intptr_t wParam, intptr_t lParam) = 0;
  // A main-window timer (TIMER_ ids of platform/protocol.h); a running one of that id restarts.
  virtual void SetTimer(int id, int ms) = 0;
  // Stops the main-window timer of this id (nothing when it does not run).
  virtual void KillTimer(int id) = 0;
  // The built-in visualization timer: started with a non-zero mode, stopped with 0.
  virtual void SetVisTimer(int mode) = 0;
  // The playlist editor shows a changed entry (its length).
  virtual void RefreshPlaylistEditor() = 0;
  // While a stream pre-fills on the UI thread: handle one pending window message; returns 1 when
  // it was the Escape key (the start is abandoned).
  virtual int PollEscape() = 0;
};

// The shell before one is wired: nothing is shown, nothing is posted, no timer runs, and a
// stream's start is never abandoned (PollEscape 0).
class SilentEngineShell : public EngineShell {
 public:
  void DrawPlayIndicator(int) override {}
  void DrawStreamInfo(int, int) override {}
  void DrawIndicators(int) override {}
  void DrawSongTitle(int) override {}
  void ResetPositionSlider() override {}
  void ShowStopped() override {}
  void SetCaption(const std::string&) override {}
  void WaitCursor(int) override {}
  void MessageBox(const std::string&, const char*, int, int) override {}
  void PostMessage(int, intptr_t, intptr_t) override {}
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void SetVisTimer(int) override {}
  void RefreshPlaylistEditor() override {}
  int PollEscape() override { return 0; }
};

// The shell in force, wired by WirePlayer (app/wiring.cpp) before any playback; null puts the
// silent shell back.
void SetEngineShell(EngineShell* shell);
// Any thread.
EngineShell& Shell();

// The shell's buffers for the current entry (set by Play, read by the output and the window).
struct ShellTexts {
  std::string currentFile;
  std::string currentTitle;
};
ShellTexts& CurrentShellTexts();

}  // namespace plovex
