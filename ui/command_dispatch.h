// The one dispatcher of commands: menus, keys, skin buttons, context menus, the tray icon and
// other programs all end here with a command id. It runs the engine and the playlist through
// playerLink and reaches the window it serves through a CommandHost, which the Qt main window and
// the terminal front end both implement.
#pragma once

#include <string>
#include <vector>

namespace plovex {

// What needs redrawing after a command changed the state behind it.
enum Refresh : int {
  REFRESH_REPEAT,        // DrawRepeatButton (repeat, 0)
  REFRESH_SHUFFLE,       // DrawShuffleButton (shuffle, 0)
  REFRESH_TITLE,         // DrawSongTitle (currentTitle, offset, length)
  REFRESH_TITLEBAR,      // DrawTitleBar (active, windowShade, not alternate)
  REFRESH_INDICATORS,    // DrawIndicators (-1)
  REFRESH_VOLUME,        // DrawVolumeSlider (volume, 0)
  REFRESH_PLAY_TIME,     // ShowPlayTime (output time / 1000, 0)
  REFRESH_SCROLL_RESET,  // the title scroll offset back to 0, then the title redrawn
};

struct CommandHost {
  void* context = nullptr;
  void (*refresh)(void* context, int what) = nullptr;
  void (*setCheck)(void* context, int id, int checked) = nullptr;
  void (*applyWindowModes)(void* context) = nullptr;
  void (*showMainMenu)(void* context) = nullptr;       // at the window's corner (40043)
  void (*sendTimer)(void* context, int id) = nullptr;  // WM_TIMER id, handled at once
  void (*setTimer)(void* context, int id, int ms) = nullptr;
  void (*killTimer)(void* context, int id) = nullptr;
  void (*destroyWindow)(void* context) = nullptr;  // runs the destruction handler
  void (*openFiles)(void* context) = nullptr;      // OpenFilesDialog (open, main window)
  void (*openLocation)(void* context) = nullptr;   // OpenLocationDialog (open, main window)
  // The folder browser; fills path and returns 1 when a folder was chosen.
  int (*browseFolder)(void* context, std::string* path) = nullptr;
  void (*cycleForeground)(void* context) = nullptr;
  void (*clearAltTitleBar)(void* context) = nullptr;
  // The windows and dialogs that later parts of the player bring (equalizer window, playlist
  // editor, preferences, About box, tag editor, visualization plug-in, jump dialogs): one place
  // to fill. Returns the dialog's result where the command needs one (jump dialogs), else 0.
  int (*laterWindow)(void* context, int id) = nullptr;
};

extern CommandHost commandHost;

// Returns 1 when the id is a command (handled), 0 otherwise; 40198 reports 0 after its work.
int DispatchCommand(int id);
// Message 1026: the current track ended.
void HandleEndOfTrack();
// Dropped files: replace the list (and play) unless Shift was held.
void HandleDroppedFiles(const std::vector<std::string>& names, bool shift);

// Arguments of the later windows' placeholder, for the preferences start page (40190, 40191).
extern int preferencesStartPage;

}  // namespace plovex
