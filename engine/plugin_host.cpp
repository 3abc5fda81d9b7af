/*
 * Gives access to the plug-in host through one shared seam, which is built on first use.
 */
#include "engine/plugin_host.h"

#include "platform/seam.h"

namespace plovex {

namespace {
Seam<PluginHost, SilentPluginHost>& TheHost() {
  static Seam<PluginHost, SilentPluginHost> seam;
  return seam;
}
}  // namespace

void SetPluginHost(PluginHost* host) {
  TheHost().Set(host);
}

PluginHost& CurrentPluginHost() {
  return TheHost().Get();
}

}  // namespace plovex
