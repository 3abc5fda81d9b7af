// The general-purpose plug-ins: loaded once the player is up, told to quit and freed at exit.
#pragma once

namespace plovex {

// Loads every "gen_*.so" beside the program (none yet: the plug-in host fills this in).
void LoadGeneralPlugins();
// Tells each loaded plug-in to quit, in load order, and frees it.
void UnloadGeneralPlugins();

}  // namespace plovex
