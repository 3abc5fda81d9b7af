#include "engine/stream_source.h"

namespace plovex {

namespace {
StreamSource g_noNetwork;
std::atomic<StreamSource*> g_streamSource{&g_noNetwork};
}  // namespace

void SetStreamSource(StreamSource* source) {
  g_streamSource.store(source ? source : &g_noNetwork, std::memory_order_release);
}

StreamSource& CurrentStreamSource() {
  return *g_streamSource.load(std::memory_order_acquire);
}

bool HaveStreamSource() {
  return g_streamSource.load(std::memory_order_acquire) != &g_noNetwork;
}

}  // namespace plovex
