/*
 * Keeps the front end in force in one function-local static, built on first use, so setting and
 * reading it work in either order.
 */
#include "plugins/plugin_front_end.h"

#include "platform/seam.h"

namespace plovex {

namespace {
Seam<PluginFrontEnd, SilentPluginFrontEnd>& TheFrontEnd() {
  static Seam<PluginFrontEnd, SilentPluginFrontEnd> seam;
  return seam;
}
}  // namespace

void SetPluginFrontEnd(PluginFrontEnd* frontEnd) {
  TheFrontEnd().Set(frontEnd);
}

PluginFrontEnd& CurrentPluginFrontEnd() {
  return TheFrontEnd().Get();
}

}  // namespace plovex
