/*
 * Keeps one replaceable control each for playback, the list and adding, in function-local statics
 * built on first use, so the order in which files initialize does not matter. A reference fetched
 * before a Set still names the former control, so callers fetch it anew.
 */
#include "commands/player_control.h"

#include "platform/seam.h"

namespace plovex {

namespace {
Seam<TransportControl, SilentTransportControl>& TheTransport() {
  static Seam<TransportControl, SilentTransportControl> seam;
  return seam;
}
Seam<PlaylistControl, SilentPlaylistControl>& TheList() {
  static Seam<PlaylistControl, SilentPlaylistControl> seam;
  return seam;
}
Seam<AddControl, SilentAddControl>& TheAdding() {
  static Seam<AddControl, SilentAddControl> seam;
  return seam;
}
}  // namespace

void SetTransportControl(TransportControl* transport) {
  TheTransport().Set(transport);
}
TransportControl& Transport() {
  return TheTransport().Get();
}
void SetPlaylistControl(PlaylistControl* list) {
  TheList().Set(list);
}
PlaylistControl& ListControl() {
  return TheList().Get();
}
void SetAddControl(AddControl* adding) {
  TheAdding().Set(adding);
}
AddControl& Adding() {
  return TheAdding().Get();
}

}  // namespace plovex
