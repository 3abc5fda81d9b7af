// The settings the main window reads and toggles, by their names in the configuration file.
// (Held here until the window reads the process-wide Settings record directly.)
#pragma once

namespace plovex {

struct UiSettings {
  int shuffle = 0;
  int repeat = 0;
  int alwaysOnTop = 0;
  int windowShade = 0;
  int doubleSize = 0;
  int easyMove = 0;
  int timeRemaining = 0;
  int autoScrollTitle = 0;
  int extraHighQuality = 0;
  int volume = 45;  // 0..51, 255 = volume control off
  int balance = 0;  // -12..12
  int trayMode = 0;
  int minimized = 0;
  int dimTitle = 1;
  int eqShown = 0;
  int editorShown = 0;
  int visMode = 1;
  int snapToViewport = 1;
  int mainX = 50;
  int mainY = 50;
  int alwaysShowClutterbar = 0;
  int priorities = 20;
};

extern UiSettings uiSettings;

}  // namespace plovex
