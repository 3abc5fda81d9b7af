/*
 * Keeps the plug-in page's host in one function-local seam, built on first use and shared by
 * setter and getter.
 */
#include "settings/plugin_page.h"

#include "platform/seam.h"

namespace plovex {

namespace {
Seam<PluginPageHost, SilentPluginPageHost>& TheHost() {
  static Seam<PluginPageHost, SilentPluginPageHost> seam;
  return seam;
}
}  // namespace

void SetPluginPageHost(PluginPageHost* host) {
  TheHost().Set(host);
}
PluginPageHost& PluginPage() {
  return TheHost().Get();
}

}  // namespace plovex
