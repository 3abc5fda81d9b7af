#include "commands/player_control.h"

#include "platform/seam.h"

namespace plovex {

namespace {
Seam<PlayerControl>& ThePlayer() {
  static Seam<PlayerControl> seam;
  return seam;
}
}  // namespace

void SetPlayerControl(PlayerControl* player) {
  ThePlayer().Set(player);
}

PlayerControl& Player() {
  return ThePlayer().Get();
}

}  // namespace plovex
