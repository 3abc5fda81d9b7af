// The visualization plug-in: a module of visPluginFile / visPluginModule run on a thread of its
// own, fed from the plug-in delay line with the data of what is being heard.
#pragma once

namespace plovex {

// UI thread: stops a running plug-in, then loads and starts the configured one (nothing when
// visPluginFile is empty, cannot be loaded, or its module is missing).
void StartVisPlugin();
// UI thread: asks the plug-in thread to end and waits for it.
void StopVisPlugin();
// UI thread: stops a running plug-in, or starts the configured one (the menu command and the
// double-click on the visualization).
void ToggleVisPlugin();
// Any thread.
bool IsVisPluginRunning();
// The running module's channel requests (0 when none runs); read by the decode thread.
int VisPluginSpectrumChannels();
int VisPluginWaveChannels();
// UI thread, at the start of a track: each value above 0 is stored; rate and channels are written
// into a running module.
void SetPluginFormat(int rate, int channels, int delaySlots);

// The pause of the plug-in thread between two passes when the module asks for less (ms).
inline constexpr int VIS_PLUGIN_MIN_INTERVAL_MS = 1;

}  // namespace plovex
