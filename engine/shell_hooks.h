// Everything the playback engine tells the shell goes through these hooks: the main window
// implements them; until it exists, and in tests and tools, the headless host does
// (engine/headless_host.h). Every pointer may be empty. Calls marked "any thread" may come from
// the decode thread and must not touch widgets directly; the others come on the UI thread.
#pragma once

#include <cstdint>
#include <string>

namespace plovex {

// Window messages and timers the engine uses, with the values other programs rely on.
inline constexpr int WM_USER_MESSAGE = 1024;
inline constexpr int MSG_END_OF_TRACK = 1026;  // WM_USER + 2, both parameters 0
inline constexpr int TIMER_PLAY_TIME = 38;     // 1000 ms while playing
inline constexpr int TIMER_PLAY_TIME_MS = 1000;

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

struct ShellHooks {
  void* context = nullptr;

  // Any thread. The play indicator: one of the PLAY_INDICATOR codes.
  void (*drawPlayIndicator)(void* context, int state) = nullptr;
  // Any thread (the decode thread refreshes it when the bitrate changes). kbps and kHz displays;
  // negative values keep the last ones.
  void (*drawStreamInfo)(void* context, int kbps, int khz) = nullptr;
  // The mono/stereo indicator: 1, 2, or 0 for neither.
  void (*drawIndicators)(void* context, int channels) = nullptr;
  // The song-title display shows currentTitle with this length in seconds.
  void (*drawSongTitle)(void* context, int seconds) = nullptr;
  // The position slider back at its start (a local file began).
  void (*resetPositionSlider)(void* context) = nullptr;
  // Every display in its stopped state: play indicator 2, channels 0, buttons and sliders from
  // their settings, the title with the entry's stored length, the position cleared.
  void (*showStopped)(void* context) = nullptr;
  void (*setCaption)(void* context, const char* text) = nullptr;
  void (*waitCursor)(void* context, int on) = nullptr;
  // A message box; ownedByMain 0 means no owner window. caption may be empty ("").
  void (*messageBox)(void* context, const char* text, const char* caption, int icon,
                     int ownedByMain) = nullptr;
  // Any thread: queue a message to the main window procedure.
  void (*postMessage)(void* context, int message, intptr_t wParam, intptr_t lParam) = nullptr;
  void (*setTimer)(void* context, int id, int ms) = nullptr;
  void (*killTimer)(void* context, int id) = nullptr;
  // The built-in visualization timer: started with a non-zero mode, stopped with 0.
  void (*setVisTimer)(void* context, int mode) = nullptr;
  // The playlist editor shows a changed entry (its length).
  void (*refreshPlaylistEditor)(void* context) = nullptr;
  // While a stream pre-fills on the UI thread: handle one pending window message; returns 1 when
  // it was the Escape key (the start is abandoned).
  int (*pollEscape)(void* context) = nullptr;
};

// The hooks in force; set once at start-up, before any playback.
void SetShellHooks(const ShellHooks& hooks);
const ShellHooks& CurrentShellHooks();

// The shell's buffers for the current entry (set by Play, read by the output and the window).
struct ShellTexts {
  std::string currentFile;
  std::string currentTitle;
};
ShellTexts& CurrentShellTexts();

// Convenience calls that skip empty hooks.
void ShellDrawPlayIndicator(int state);
void ShellDrawStreamInfo(int kbps, int khz);
void ShellDrawIndicators(int channels);
void ShellDrawSongTitle(int seconds);
void ShellResetPositionSlider();
void ShellShowStopped();
void ShellSetCaption(const std::string& text);
void ShellWaitCursor(int on);
void ShellMessageBox(const std::string& text, const char* caption, int icon, int ownedByMain);
void ShellPostMessage(int message, intptr_t wParam, intptr_t lParam);
void ShellSetTimer(int id, int ms);
void ShellKillTimer(int id);
void ShellSetVisTimer(int mode);
void ShellRefreshPlaylistEditor();
int ShellPollEscape();

}  // namespace plovex
