#include "decoder/decoder_tables.h"

#include <mutex>

namespace plovex {

namespace {

void BuildTables() {
  // Every table the decoder reads is constant data or built on first use behind a thread-safe
  // static; this is the one place a table that must exist before the first frame is built.
}

}  // namespace

void InitDecoderTables() {
  static std::once_flag once;
  std::call_once(once, BuildTables);
}

}  // namespace plovex
