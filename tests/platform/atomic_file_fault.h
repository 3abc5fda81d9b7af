// A full disk for the tests (defined in platform/atomic_file.cpp).
#pragma once

#include "platform/atomic_file.h"

namespace plovex {

// For tests: the next writes fail once this many bytes have been written in total (as a full
// disk does). Negative: no fault (the default).
void SetReplaceFileFault(long failAfterBytes);

}  // namespace plovex
