// What only the tests read of playback (defined in engine/playback_control.cpp).
#pragma once

#include "engine/playback_control.h"

namespace plovex {

int PlaybackFrameCounter();
int PlaybackSampleRate();

}  // namespace plovex
