// What only the tests and benchmarks read of the DSP plug-in host (defined in
// plugins/dsp_plugin_host.cpp).
#pragma once

#include "plugins/dsp_plugin_host.h"

namespace plovex {

// Whether a DSP module is loaded now.
bool DspPluginLoaded();

}  // namespace plovex
