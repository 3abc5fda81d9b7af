// The equalizer's part of the settings record: read by the decode thread once per granule, written
// by the equalizer window, the preset libraries and the configuration file (each value with Set).
#pragma once

#include <cstdint>

#include "settings/shared_setting.h"

namespace plovex {

// Band and preamp values run 0..63 with 0 the top of the slider (+12 dB) and 63 the bottom.
struct EqSettings {
  SharedSetting<int32_t> eqOn = 0;  // the file keeps only its low byte
  SharedSetting<uint8_t> eqAutoload = 0;
  SharedSetting<uint8_t> eqPreamp = 31;
  SharedSetting<uint8_t> eqBands[10] = {31, 31, 31, 31, 31,
                                        31, 31, 31, 31, 31};  // 60 Hz first, 16 kHz last
};

}  // namespace plovex
