// What the skin's drawing reads from the rest of the player: settings, the playing track and the
// window's state. Kept in one record so that the drawing operations stay plain functions; the
// main window and its view of the engine's shell keep it current.
#pragma once

#include <string>

namespace plovex {

struct SkinInputs {
  int timeRemaining = 0;
  int lengthSeconds = 0;
  int isStream = 0;
  int alwaysShowClutterbar = 0;
  int extraHighQuality = 0;
  int volume = 51;
  int windowShade = 0;
  int dimTitle = 0;
  std::string productName = "Plovex";
  std::string versionText = "1.0";
  bool (*isForeground)() = nullptr;  // the main window is the foreground window
};

extern SkinInputs skinInputs;

}  // namespace plovex
