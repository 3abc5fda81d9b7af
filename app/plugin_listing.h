// What --list-plugins prints: the folders the player looks for plug-ins in and what it finds there.
#pragma once

#include <string>

namespace plovex {

// "Plug-in folders:" with each folder (marked when it does not exist), then one line per plug-in
// found: its kind, its title where it has one, and its file.
std::string PluginListing();

}  // namespace plovex
