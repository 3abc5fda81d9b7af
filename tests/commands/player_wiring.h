// The wiring of one test fake that implements the transport, the list and the adding at once.
#pragma once

#include "commands/player_control.h"

namespace plovex {

// A fake of the transport, the list and the adding at once (the engine player, or a test's) as
// the three controls; null puts the silent ones back.
template <class Player>
void WirePlayerControlForTest(Player* player) {
  SetTransportControl(player);
  SetPlaylistControl(player);
  SetAddControl(player);
}
inline void UnwirePlayerControlForTest() {
  SetTransportControl(nullptr);
  SetPlaylistControl(nullptr);
  SetAddControl(nullptr);
}

}  // namespace plovex
