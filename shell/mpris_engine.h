// The media controls' view of the real engine and playlist.
#pragma once

#include "shell/mpris_host.h"

namespace plovex {

// `command` and `raise` are left for the front end.
MprisHost EngineMprisHost();

}  // namespace plovex
