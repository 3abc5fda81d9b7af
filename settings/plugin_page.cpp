#include "settings/plugin_page.h"

namespace plovex {

PluginPageHost pluginPageHost;

}  // namespace plovex
