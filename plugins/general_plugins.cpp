// The general-purpose plug-ins. The plug-in host is not built yet, so there is nothing to load.
#include "plugins/general_plugins.h"

namespace plovex {

void LoadGeneralPlugins() {}
void UnloadGeneralPlugins() {}

}  // namespace plovex
