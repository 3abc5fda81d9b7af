#include "decoder/layer3_requantize.h"

#include <cmath>

namespace plovex {

void InitPowerTable(DecoderState& state) {
  // The exponent is the single-precision value of 4/3, the power taken in double precision.
  const double exponent = static_cast<double>(4.0f / 3.0f);
  for (int k = 0; k < POWER_TABLE_SIZE; ++k) {
    state.powerTable[k] = static_cast<float>(std::pow(static_cast<double>(k), exponent));
  }
}

}  // namespace plovex
