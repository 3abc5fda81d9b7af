#include "engine/stream_source.h"

namespace plovex {

namespace {
StreamSourceHooks g_streamHooks;
}  // namespace

void SetStreamSourceHooks(const StreamSourceHooks& hooks) {
  g_streamHooks = hooks;
}
const StreamSourceHooks& CurrentStreamSourceHooks() {
  return g_streamHooks;
}

}  // namespace plovex
