/*
 * Holds the one stream source that playback uses, so callers need not know the net code; unwired,
 * SilentStreamSource answers instead.
 */
#include "engine/stream_source.h"

#include "platform/seam.h"

namespace plovex {

namespace {
Seam<StreamSource, SilentStreamSource>& TheSource() {
  static Seam<StreamSource, SilentStreamSource> seam;
  return seam;
}
}  // namespace

void SetStreamSource(StreamSource* source) {
  TheSource().Set(source);
}

StreamSource& CurrentStreamSource() {
  return TheSource().Get();
}

bool HaveStreamSource() {
  return TheSource().Wired();
}

}  // namespace plovex
