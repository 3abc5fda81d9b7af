// The equalizer window "Plovex - Graphical Equalizer": ten band sliders, the preamp, "EQ
// E&nabled", "&Autoload on play", "&Zero", the Load/Save/Delete preset menus and "Close". It
// edits EqSettings directly; a playing track takes each change from its next granule.
#pragma once

#include <string>

class QWidget;

namespace plovex {

// Commands of the preset menus.
enum : int {
  EQ_LOAD_PRESET = 40172,
  EQ_LOAD_AUTOLOAD = 40173,
  EQ_LOAD_DEFAULT = 40174,
  EQ_SAVE_PRESET = 40175,
  EQ_SAVE_AUTOLOAD = 40176,
  EQ_SAVE_DEFAULT = 40177,
  EQ_DELETE_PRESET = 40178,
  EQ_DELETE_AUTOLOAD = 40180,
};

// What the window needs of the rest of the player; every member may be empty.
struct EqWindowHost {
  // The owner of the window when mainIsParent is on (the main window), or null.
  QWidget* (*owner)() = nullptr;
  // The window opened or closed (eqShown is already set): the check mark of the menu item and
  // the main window's equalizer button follow.
  void (*shownChanged)(bool shown) = nullptr;
  // The current entry's file name, whose key the auto-load commands use.
  std::string (*currentFile)() = nullptr;
  // A key of the other windows' table (Alt+E, Alt+G, Ctrl+Tab) pressed in the window: its
  // command goes to the main window.
  void (*sendCommand)(int id) = nullptr;
};
// Wires the window to its host, and the preset library's loads to the open window's sliders.
void InstallEqWindow(const EqWindowHost& host);

// Opens the window at eqX, eqY (owned by the main window when mainIsParent is on) and sets
// eqShown; an open window comes to the front.
void OpenEqWindow();
// Closes an open window as its "Close" button does: eqShown is cleared.
void CloseEqWindow();
// Closes an open window, else opens it.
void ToggleEqWindow();
bool EqWindowOpen();
// The open window, or null.
QWidget* EqWindowWidget();
// Sets every slider from EqSettings (after a preset was loaded).
void RefreshEqWindow();
// Runs a command of the preset menus (as the menus do).
void EqWindowCommand(int id);
// The name last loaded, saved or deleted in the preset library; "Default" at start-up.
std::string& LastPresetName();

}  // namespace plovex
