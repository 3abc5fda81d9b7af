#include "engine/plugin_host.h"

#include <atomic>

namespace plovex {

namespace {
PluginHost g_noPlugins;
std::atomic<PluginHost*> g_pluginHost{&g_noPlugins};
}  // namespace

void SetPluginHost(PluginHost* host) {
  g_pluginHost.store(host ? host : &g_noPlugins, std::memory_order_release);
}

PluginHost& CurrentPluginHost() {
  return *g_pluginHost.load(std::memory_order_acquire);
}

}  // namespace plovex
