// The plug-in host as the engine and the main window see it (engine/plugin_host.h): the DSP hooks
// on the decode thread, the formats at the start of a track, the visualization plug-in's requests,
// its start on play and its start or stop on a double-click, on the DSP and visualization plug-in
// hosts; and the "Plug-ins" preferences page on the DSP, visualization and general plug-in hosts.
// The start-up wires both (app/wiring.cpp, app/startup_qt.cpp).
#pragma once

#include "engine/plugin_host.h"
#include "settings/plugin_page.h"

namespace plovex {

PluginHost& ThePluginHost();

// The preferences' plug-ins page on the real plug-in host (settings/plugin_page.h).
PluginPageHost& ThePluginPage();

}  // namespace plovex
