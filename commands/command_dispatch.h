// The one dispatcher of commands: menus, keys, skin buttons, context menus, the tray icon and
// other programs all end here with a command id. It runs the engine and the playlist through the
// player control, the secondary windows through the window registry, and reaches the window it
// serves through a CommandWindow, which the Qt main window and the terminal front end both
// implement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plovex {

// What needs redrawing after a command changed the state behind it.
enum Refresh : int {
  REFRESH_REPEAT,          // DrawRepeatButton (repeat, 0)
  REFRESH_SHUFFLE,         // DrawShuffleButton (shuffle, 0)
  REFRESH_TITLE,           // DrawSongTitle (currentTitle, offset, length)
  REFRESH_TITLEBAR,        // DrawTitleBar (active, windowShade, not alternate)
  REFRESH_INDICATORS,      // DrawIndicators (-1)
  REFRESH_VOLUME,          // DrawVolumeSlider (volume, 0)
  REFRESH_PLAY_TIME,       // ShowPlayTime (output time / 1000, 0)
  REFRESH_SCROLL_RESET,    // the title scroll offset back to 0, then the title redrawn
  REFRESH_WINDOW_BUTTONS,  // DrawWindowButtons (equalizer and editor shown, 0)
};

// The window the dispatcher serves: the Qt main window, or the terminal front end. Until one is
// wired, a window without a face answers: nothing is drawn and every operation does nothing.
class CommandWindow {
 public:
  virtual ~CommandWindow() = default;

  // Redraws what a command changed (a Refresh value).
  virtual void Refresh(int /*what*/) {}
  // The check mark of a command's menu items.
  virtual void SetCheck(int /*id*/, int /*checked*/) {}
  // Applies alwaysOnTop, doubleSize and windowShade to the window.
  virtual void ApplyWindowModes() {}
  // The main popup at the window's corner (command 40043).
  virtual void ShowMainMenu() {}
  // Handles WM_TIMER of this id at once.
  virtual void SendTimer(int /*id*/) {}
  // A window timer (TIMER_ ids); a running one of that id restarts.
  virtual void SetTimer(int /*id*/, int /*ms*/) {}
  virtual void KillTimer(int /*id*/) {}
  // Runs the destruction handler: the player ends.
  virtual void DestroyWindow() {}
  // The open-files dialog (replacing the list and playing).
  virtual void OpenFiles() {}
  // The open-location dialog (replacing the list and playing).
  virtual void OpenLocation() {}
  // The folder browser; fills path and returns 1 when a folder was chosen.
  virtual int BrowseFolder(std::string* /*path*/) { return 0; }
  // Brings the next of the player's windows to the front.
  virtual void CycleForeground() {}
  // The title bar's alternate rows off.
  virtual void ClearAltTitleBar() {}
  // A command whose window or dialog is not registered here (ui/main/secondary_windows.cpp).
  virtual void NoWindowFor(int /*id*/) {}
};

// The window in force, wired once at start-up; null puts the window without a face back.
void SetCommandWindow(CommandWindow* window);
CommandWindow& CurrentCommandWindow();

// Returns 1 when the id is a command (handled), 0 otherwise; 40198 reports 0 after its work.
int DispatchCommand(int id);
// Message 1026: the current track ended (or could not be started), and the next entry plays.
// With END_OF_TRACK_GAVE_UP the engine has stopped after a run of entries that would not start:
// playback stays stopped.
void HandleEndOfTrack(uint64_t wParam = 0);
// Dropped files: replace the list (and play) unless Shift was held.
void HandleDroppedFiles(const std::vector<std::string>& names, bool shift);

// The page the preferences open at: the last page shown in this run (40190 and 40191 set it).
extern int preferencesStartPage;

}  // namespace plovex
