// The built-in visualization's snapshot of one granule: 75 analyzer bars, 75 oscilloscope points
// or the two level-meter values, computed on the decode thread when the granule is written.
#pragma once

#include <cstdint>

namespace plovex {

struct DecoderState;

enum : int { VIS_KIND_ANALYZER = 1, VIS_KIND_SCOPE = 2, VIS_KIND_LEVEL = 4 };

// Band b of the analyzer covers spectral lines ANALYZER_BANDS[b] .. ANALYZER_BANDS[b + 1] - 1.
inline constexpr int ANALYZER_BANDS[76] = {
    0,   1,   2,   3,   4,   5,   7,   8,   9,   10,  12,  13,  15,  16,  18,  20,  21,  23,  25,
    27,  29,  31,  33,  36,  38,  41,  43,  46,  48,  51,  54,  57,  60,  64,  67,  71,  74,  78,
    82,  86,  91,  95,  100, 105, 109, 115, 120, 126, 131, 137, 144, 150, 157, 164, 171, 178, 186,
    194, 203, 211, 220, 230, 239, 250, 260, 271, 282, 294, 306, 319, 332, 345, 360, 374, 389, 576,
};

// Fills out (75 bytes) with the snapshot of `kind` for the granule in state: layout 3 (Layer III
// spectrum) or 2 (Layer II subband samples, `half` selecting slots 0-17 or 18-35); granuleBytes
// is the PCM byte count of the granule. The level meter reads and raises levelPeak.
void ComputeVisSnapshot(const DecoderState& state, int layout, int half, int kind, int granuleBytes,
                        float& levelPeak, uint8_t out[75]);

}  // namespace plovex
