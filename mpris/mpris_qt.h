// The player on the session bus as an MPRIS 2 media player (org.mpris.MediaPlayer2 and its
// .Player interface at /org/mpris/MediaPlayer2, bus name org.mpris.MediaPlayer2.plovex, or
// ...plovex.instance<pid> when that is taken), so media keys, the desktop's media applet and
// playerctl drive it. Properties are read from the host; PropertiesChanged goes out when the
// play state, the track, the volume, shuffle or repeat change, Seeked when the position jumps.
#pragma once

#include "mpris/mpris_host.h"

namespace plovex {

// Registers the adaptor on the session bus and listens to the engine's play-state and caption
// hooks (install them first). 0; -1 without a session bus or when the name cannot be had: the
// player then runs as before, and nothing is reported. The host is kept until StopMpris.
int StartMpris(MprisHost& host);
// Reads the host again and announces what changed. UI thread; MprisNotify from any thread.
void MprisRefresh();
void MprisNotify();
// Leaves the bus (at exit).
void StopMpris();
// The bus name taken, or "" when not on the bus.
const char* MprisBusName();

}  // namespace plovex
