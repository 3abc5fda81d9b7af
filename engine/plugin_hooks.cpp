/*
 * Keeps one process-wide copy of the hook table; setting it replaces every hook together.
 */
#include "engine/plugin_hooks.h"

namespace plovex {

namespace {
PluginHooks g_pluginHooks;
}  // namespace

void SetPluginHooks(const PluginHooks& hooks) {
  g_pluginHooks = hooks;
}
const PluginHooks& CurrentPluginHooks() {
  return g_pluginHooks;
}

}  // namespace plovex
