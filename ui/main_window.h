// The main window: a frameless window of 275 x 116 skin pixels (doubled in double size, 14 rows
// in windowshade mode) whose window procedure takes (message, wParam, lParam). The Qt widget turns
// its events into these messages; other threads reach it with PostMainMessage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_messages.h"

class QWidget;

namespace plovex {

// Message numbers of the window procedure (WM_USER, WM_COMMAND, WM_COPYDATA and the other values
// of the remote-control contract are in platform/window_messages.h).
enum : uint32_t {
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_NOTIFY = 0x004E,
  WM_DISPLAYCHANGE = 0x007E,
  WM_KEYDOWN = 0x0100,
  WM_TIMER = 0x0113,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONUP = 0x0205,
  WM_DROPFILES = 0x0233,
};
enum : int { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1 };
enum : int { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08 };
enum : int { TIMER_TIME = 38, TIMER_SCROLL = 39, TIMER_MENU = 666 };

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

// The remote-control handlers of WM_USER and WM_COPYDATA (the start-up fills them).
struct MainRemoteHandlers {
  int32_t (*user)(uint64_t wParam, int64_t lParam) = nullptr;
  int32_t (*copyData)(uint64_t dwData, std::string_view data) = nullptr;
  int32_t (*tray)(uint64_t wParam, int64_t lParam) = nullptr;
  // The destruction handler's SettingsSave with the playlist (the entry fills it).
  void (*saveSettings)() = nullptr;
};
extern MainRemoteHandlers mainRemoteHandlers;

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
const std::string& CaptionText();
void WaitCursor(int on);

// Timers of the main window (ids 38, 39, 666); a running timer of that id is replaced.
void SetMainTimer(int id, int ms);
void KillMainTimer(int id);
bool MainTimerRunning(int id);

// Placement of the main window, in screen pixels.
void MainWindowPosition(int* x, int* y);
void MoveMainWindow(int x, int y);
void MainWindowSize(int* w, int* h);
// The desktop work area (left, top, right, bottom).
void WorkArea(int* left, int* top, int* right, int* bottom);
void MinimizeMainWindow();
// Paints the window now (after a change of size).
void RepaintMainWindow();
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

// Wires the engine's shell hooks and the dispatcher's host to this window.
void InstallMainWindowHooks();

// The placeholder for the windows of later parts (equalizer, editor, preferences, About, tag
// editor, visualization plug-in, jump dialogs): one handler per command id, empty for now.
// Returns the dialog's result where there is one, else -1.
int LaterWindow(int id);
extern int (*laterWindowHandler)(int id);

// The open dialogs (open 1 replaces the list and plays, 0 adds), owned by the main window unless
// another owner is given (the playlist editor's add commands).
void OpenFilesDialog(int open, QWidget* owner = nullptr);
void OpenLocationDialog(int open, QWidget* owner = nullptr);
// "Save MPx": the file a stream is saved into, or empty when the user cancels.
std::string SaveStreamDialog();
// The folder browser of command 40187; returns 1 with the chosen folder.
int BrowseForFolder(std::string* path);

// Observers for tests: every command the window procedure dispatches.
extern void (*mainCommandObserver)(int id);

}  // namespace plovex
