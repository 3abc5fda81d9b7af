#include "plugins/plugin_front_end.h"

#include <atomic>

namespace plovex {

namespace {
PluginFrontEnd g_none;
std::atomic<PluginFrontEnd*> g_frontEnd{&g_none};
}  // namespace

void SetPluginFrontEnd(PluginFrontEnd* frontEnd) {
  g_frontEnd.store(frontEnd ? frontEnd : &g_none, std::memory_order_release);
}

PluginFrontEnd& CurrentPluginFrontEnd() {
  return *g_frontEnd.load(std::memory_order_acquire);
}

}  // namespace plovex
