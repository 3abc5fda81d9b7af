#include "engine/playback_state.h"

#include "engine/stream_source.h"
#include "platform/file_read.h"

#include <unistd.h>

namespace plovex {

PlaybackState::~PlaybackState() {
  // The last owner of a track (Stop, or a decode thread that outlived it) releases its source.
  if (ring && ring->connection) {
    CurrentStreamSource().Close(*ring);
  }
  if (mapping) UnmapFileView(mapping, mappingLength);
  if (fileHandle >= 0) close(fileHandle);
}

}  // namespace plovex
