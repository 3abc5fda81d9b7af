#include "settings/plugin_page.h"

#include "platform/seam.h"

namespace plovex {

namespace {
Seam<PluginPageHost> g_host;
}  // namespace

void SetPluginPageHost(PluginPageHost* host) {
  g_host.Set(host);
}
PluginPageHost& PluginPage() {
  return g_host.Get();
}

}  // namespace plovex
