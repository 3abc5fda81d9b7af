// The main window: a frameless window of 275 x 116 skin pixels (doubled in double size, 14 rows
// in windowshade mode) whose window procedure takes (message, wParam, lParam). The Qt widget turns
// its events into these messages; other threads reach it with PostMainMessage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/protocol.h"

class QWidget;

namespace plovex {

enum : int { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1 };
enum : int { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08 };

constexpr int32_t MakeLParam(int x, int y) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                              static_cast<uint16_t>(x));
}

// WM_DROPFILES: wParam points at one of these; lParam is 1 when Shift was held.
struct DroppedFiles {
  std::vector<std::string> names;
};
// WM_COPYDATA: lParam points at one of these.
struct CopyDataRecord {
  uint64_t dwData = 0;
  std::string data;
};

// What the main window asks of the start-up (app/) that made it, above it.
class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;
  // The destruction handler: the settings and the saved playlist are written (a failure is the
  // host's to show).
  virtual void SaveSettings() = 0;
};

// The window without a start-up behind it (the window tests): nothing is written.
class SilentMainWindowHost : public MainWindowHost {
 public:
  void SaveSettings() override {}
};

// The host in force, wired by WirePlayer; null puts the silent host back.
void SetMainWindowHost(MainWindowHost* host);

// The main window's implementations of the engine's view of the shell, of the dispatcher's window
// and of the playlist's events; the start-up wires them.
class EngineShell;
class CommandWindow;
class PlaylistEvents;
EngineShell& MainWindowShell();
CommandWindow& MainWindowCommands();

// Creates and shows the main window (the creation handler runs); returns 0.
int CreateMainWindow();
bool MainWindowExists();
// The window's widget (owner of dialogs), or null.
QWidget* MainWindowWidget();
// The window procedure; UI thread only.
intptr_t MainWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
// SendMessage(WM_COMMAND, id, 0) to the main window.
void SendMainCommand(int id);
// Queues a message to the main window from any thread; dropped when there is no window.
void PostMainMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

// Window modes, caption and cursor.
void ApplyWindowModes();
void ApplyTrayMode();
void SetCaption(const std::string& text);
// The caption follows the song display: a caption made of the current title (playing, paused,
// stopped) is made again of the title the display now shows. Every draw of the display calls it.
void CaptionFollowsTitle();
void WaitCursor(int on);

// Timers of the main window (ids 38, 39, 666); a running timer of that id is replaced.
void SetMainTimer(int id, int ms);
void KillMainTimer(int id);

// Placement of the main window, in screen pixels.
void MainWindowPosition(int* x, int* y);
void MoveMainWindow(int x, int y);
void MainWindowSize(int* w, int* h);
// The desktop work area (left, top, right, bottom).
void WorkArea(int* left, int* top, int* right, int* bottom);
void MinimizeMainWindow();
// Paints the window now (after a change of size).
void RepaintMainWindow();
// Puts a rectangle of the skin's back buffer (skin pixels) on the screen now: on the UI thread
// straight from the back buffer, from another thread as the skin's copies go. The caller holds
// the skin's lock.
void CopyToMainWindowNow(int x, int y, int w, int h);
// Takes the mouse events waiting for the main window and drops them.
void DropPendingMouseEvents();
void BringMainToFront();
// What a second start without names does: a hidden (tray mode) or minimized window is restored
// first, then brought to the front.
void RestoreMainToFront();
// The "&Options" submenu of the main popup at a client point (skin pixels, doubled as needed).
void ShowOptionsMenu(int x, int y);
// The main popup at a screen point.
void ShowMainPopupAt(int screenX, int screenY);
// The right-button menu of an area at a screen point; returns the chosen id or 0.
int ShowAreaMenu(int area, int screenX, int screenY);

// The open dialogs (open 1 replaces the list and plays, 0 adds), owned by the main window unless
// another owner is given (the playlist editor's add commands).
void OpenFilesDialog(int open, QWidget* owner = nullptr);
void OpenLocationDialog(int open, QWidget* owner = nullptr);
// "Save MPx": the file a stream is saved into, or empty when the user cancels.
std::string SaveStreamDialog();
// The folder browser of command 40187; returns 1 with the chosen folder.
int BrowseForFolder(std::string* path);

// What the window procedure tells of every command it dispatches: tests watch their clicks and
// keys by it (a test seam; the player wires none, and the silent watch sees nothing).
class MainCommandWatch {
 public:
  virtual ~MainCommandWatch() = default;
  // The command id about to be dispatched (WM_COMMAND or WM_SYSCOMMAND).
  virtual void Dispatching(int id) = 0;
};
class SilentMainCommandWatch : public MainCommandWatch {
 public:
  void Dispatching(int) override {}
};
// Tests only; null puts the silent watch back.
void SetMainCommandWatch(MainCommandWatch* watch);

}  // namespace plovex
