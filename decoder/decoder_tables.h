// The decoder's tables that are computed rather than written out.
#pragma once

namespace plovex {

// Builds the computed tables once per process; later calls return at once. Safe to call from any
// thread. The synthesis windows and the Layer II tables are constant data and need nothing here;
// the Layer III tables computed at start-up (IMDCT windows, the power table) are built from it.
void InitDecoderTables();

}  // namespace plovex
