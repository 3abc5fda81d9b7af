// Wires the real engine and playlist into the command dispatcher's link and the remote-control
// host, for both front ends.
#pragma once

#include "shell/remote_control.h"

namespace plovex {

// Fills playerLink with the engine's and the playlist's operations.
void WirePlayerLink();

// A remote-control host on the real engine; sendToMain, refreshEditor and showPlayTime are left
// for the front end.
RemoteControlHost EngineRemoteControlHost();

}  // namespace plovex
