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
  virtual void Refresh(int what) = 0;
  // The check mark of a command's menu items.
  virtual void SetCheck(int id, int checked) = 0;
  // Applies alwaysOnTop, doubleSize and windowShade to the window.
  virtual void ApplyWindowModes() = 0;
  // The main popup at the window's corner (command 40043).
  virtual void ShowMainMenu() = 0;
  // Handles WM_TIMER of this id at once.
  virtual void SendTimer(int id) = 0;
  // A window timer (TIMER_ ids); a running one of that id restarts.
  virtual void SetTimer(int id, int ms) = 0;
  virtual void KillTimer(int id) = 0;
  // Runs the destruction handler: the player ends.
  virtual void DestroyWindow() = 0;
  // The open-files dialog (replacing the list and playing).
  virtual void OpenFiles() = 0;
  // The open-location dialog (replacing the list and playing).
  virtual void OpenLocation() = 0;
  // The folder browser; fills path and returns 1 when a folder was chosen.
  virtual int BrowseFolder(std::string* path) = 0;
  // Brings the next of the player's windows to the front.
  virtual void CycleForeground() = 0;
  // The title bar's alternate rows off.
  virtual void ClearAltTitleBar() = 0;
  // A command whose window or dialog is not registered here (ui/main/secondary_windows.cpp).
  virtual void NoWindowFor(int id) = 0;
  // The playlist editor lists the entries again (the list changed behind it).
  virtual void RefillEditor() = 0;
};

// The window without a face: nothing is drawn, no timer runs and no folder is chosen.
class SilentCommandWindow : public CommandWindow {
 public:
  void Refresh(int) override {}
  void SetCheck(int, int) override {}
  void ApplyWindowModes() override {}
  void ShowMainMenu() override {}
  void SendTimer(int) override {}
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void DestroyWindow() override {}
  void OpenFiles() override {}
  void OpenLocation() override {}
  int BrowseFolder(std::string*) override { return 0; }
  void CycleForeground() override {}
  void ClearAltTitleBar() override {}
  void NoWindowFor(int) override {}
  void RefillEditor() override {}
};

// The window in force, wired by WirePlayer (app/wiring.cpp); null puts the window without a face
// back.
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
