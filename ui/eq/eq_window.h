// The equalizer window "Plovex - Graphical Equalizer": ten band sliders, the preamp, "EQ
// E&nabled", "&Autoload on play", "&Zero", the Load/Save/Delete preset menus and "Close". It
// edits EqSettings directly; a playing track takes each change from its next granule.
#pragma once

#include <string>

#include "commands/window_registry.h"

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

// What makes an open window's sliders follow every preset loaded (the auto-load on play too);
// WirePlayer wires it as the preset libraries' events.
class EqPresetEvents;
EqPresetEvents& EqWindowPresetEvents();

// The equalizer as the window registry runs it (command 40036, setting eqShown).
SecondaryWindow& TheEqWindow();

// Opens the window at eqX, eqY (owned by the main window when mainIsParent is on) and sets
// eqShown; an open window comes to the front.
void OpenEqWindow();
// Closes an open window as its "Close" button does: eqShown is cleared.
void CloseEqWindow();
// The open window, or null.
QWidget* EqWindowWidget();
// Sets every slider from EqSettings (after a preset was loaded).
void RefreshEqWindow();
// Runs a command of the preset menus (as the menus do).
void EqWindowCommand(int id);

}  // namespace plovex
