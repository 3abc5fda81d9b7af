// What the tests read of the audio output besides what the engine reads (defined in
// engine/audio_output.cpp).
#pragma once

#include "engine/audio_output.h"

namespace plovex {

// The output's buffers.
int OutputBufferCount();
// Nodes in the free, ready and playing lists (buffered mode).
void OutputListCounts(int* freeNodes, int* readyNodes, int* playingNodes);

}  // namespace plovex
