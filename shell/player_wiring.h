// Wires the real engine and playlist into the command dispatcher's link and the remote-control
// host, for both front ends.
#pragma once

#include "shell/remote_control.h"

namespace plovex {

// Fills playerLink with the engine's and the playlist's operations.
void WirePlayerLink();

// The window code still keeps its own copy of some settings (uiSettings). Copies the fields
// both have from settings into it (toUi) or back, so that commands and the saved configuration
// agree. Goes away once the window reads the Settings record directly.
void SyncUiSettings(bool toUi);

// A remote-control host on the real engine; sendToMain, refreshEditor and showPlayTime are left
// for the front end.
RemoteControlHost EngineRemoteControlHost();

}  // namespace plovex
