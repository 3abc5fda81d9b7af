// The plug-in host's view of the window front end: the main window's X11 id for parentWindow and
// the fault message shown on the UI thread.
#pragma once

#include "plugins/plugin_front_end.h"

namespace plovex {

PluginFrontEnd& TheWindowPluginFrontEnd();

}  // namespace plovex
