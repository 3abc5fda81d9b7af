// What only the tests ask of the audio devices (defined in platform/audio_device_alsa.cpp).
#pragma once

#include "platform/audio_device.h"

namespace plovex {

// The device number of an ALSA PCM by its name ("null", "pulse", "hw:0,0"...), or -1.
int AlsaDeviceIndex(const std::string& pcmName);

}  // namespace plovex
