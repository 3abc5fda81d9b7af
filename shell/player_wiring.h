// Wires the real engine and playlist into the command dispatcher's link and the remote-control
// host, for both front ends.
#pragma once

#include "engine/stream_reader.h"
#include "shell/mpris_host.h"
#include "shell/remote_control.h"

namespace plovex {

// Fills playerLink with the engine's and the playlist's operations.
void WirePlayerLink();

// The network source for playback and for playlists named by a location; host is the front
// end's part (the save dialog).
void WireNetworkStreams(const NetworkStreamHost& host);

// The media controls' view of the real engine and playlist; `command` and `raise` are left for
// the front end.
MprisHost EngineMprisHost();

// A remote-control host on the real engine; sendToMain, refreshEditor and showPlayTime are left
// for the front end.
RemoteControlHost EngineRemoteControlHost();

}  // namespace plovex
