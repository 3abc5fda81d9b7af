// The tests' own plug-in folder (defined in plugins/plugin_files.cpp).
#pragma once

#include "plugins/plugin_files.h"

namespace plovex {

void SetPluginDirectory(const std::string& directory);

}  // namespace plovex
