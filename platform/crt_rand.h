// The C runtime's small pseudo-random generator, reproduced so that one seed gives the same shuffle
// on every machine: state * 214013 + 2531011, values 0..32767.
#pragma once

#include <cstdint>

namespace plovex {

// Seeded once, with the time in seconds, when the main window is created; 1 until then.
void SeedRand(uint32_t seed);
int32_t Rand();

}  // namespace plovex
