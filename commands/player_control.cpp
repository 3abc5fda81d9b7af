#include "commands/player_control.h"

namespace plovex {

namespace {
PlayerControl g_noEngine;
PlayerControl* g_player = &g_noEngine;
}  // namespace

void SetPlayerControl(PlayerControl* player) {
  g_player = player ? player : &g_noEngine;
}

PlayerControl& Player() {
  return *g_player;
}

}  // namespace plovex
