// The plug-in host as the engine sees it: connects the engine's plug-in hooks (the DSP hooks on
// the decode thread, the formats at the start of a track, the visualization plug-in's requests
// and its start on play) and the "Plug-ins" preferences page to the DSP, visualization and
// general plug-in hosts. Called once at start-up.
#pragma once

namespace plovex {

void InstallPluginHost();

}  // namespace plovex
