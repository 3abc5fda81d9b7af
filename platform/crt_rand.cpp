/*
 * Steps a linear congruential state and returns its bits 16 to 30; state 1 gives 41 first.
 */
#include "platform/crt_rand.h"

namespace plovex {

namespace {
uint32_t randState = 1;
}

void SeedRand(uint32_t seed) {
  randState = seed;
}

int32_t Rand() {
  randState = randState * 214013u + 2531011u;
  return static_cast<int32_t>((randState >> 16) & 0x7FFF);
}

}  // namespace plovex
