// The player on the session bus as an MPRIS 2 media player (org.mpris.MediaPlayer2 and its
// .Player interface at /org/mpris/MediaPlayer2, bus name org.mpris.MediaPlayer2.plovex, or
// ...plovex.instance<pid> when that is taken), so media keys, the desktop's media applet and
// playerctl drive it. Properties are read from the host; PropertiesChanged goes out when the
// play state, the track, the volume, shuffle or repeat change, Seeked when the position jumps.
#pragma once

#include "engine/engine_shell.h"
#include "mpris/mpris_host.h"

namespace plovex {

// The player as the media controls see it, wired by WirePlayer; null puts the silent one back.
void SetMprisHost(MprisHost* host);
// Registers the adaptor on the session bus; the engine's play state and caption reach it through
// MprisNotifyingShell. 0; -1 without a session bus or when the name cannot be had: the
// player then runs as before, and nothing is reported.
int StartMpris();
// Reads the host again and announces what changed. UI thread; MprisNotify from any thread.
void MprisRefresh();
void MprisNotify();
// Leaves the bus (at exit).
void StopMpris();
// The engine's view of the shell that tells the media controls of every change of the play state
// and the caption (each start, pause, stop and new track), the front end's own shell doing the
// work; the front end wires it in place of its shell. One per process: the first shell given is
// the one it wraps.
EngineShell& MprisNotifyingShell(EngineShell& shell);

}  // namespace plovex
