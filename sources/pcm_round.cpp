#include <cmath>

#include "sources/pcm_source.h"

namespace plovex {

void RoundToPcm16(const float* in, int16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    float x = in[i];
    x = x > -32768.0f ? x : -32768.0f;  // NaN ends up at the low end
    x = x < 32767.0f ? x : 32767.0f;
    out[i] = static_cast<int16_t>(std::nearbyint(x));  // the default mode: to nearest, ties even
  }
}

}  // namespace plovex
