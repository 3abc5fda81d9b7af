// A server's answer: the header scan and fields, then the rest as audio with metadata blocks cut
// out at an interval taken from the data, fed in pieces whose sizes also come from the data. The
// audio never grows and is the same however it is split.
#include <string>
#include <vector>

#include "engine/stream_response.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t length = 0;
  const int scan = ScanResponseHeader(bytes, &length);
  if (scan == HEADER_SCAN_DONE) {
    if (length > size || length > RESPONSE_HEADER_LIMIT) __builtin_trap();
    StreamResponse r;
    ParseResponseHeader(std::string_view(bytes).substr(0, length), &r);
  }
  if (size < 3) return 0;
  const long interval = 1 + data[0] * 7;
  const size_t piece = 1 + data[1];
  std::string whole(bytes.substr(2));
  IcyDemux one;
  IcyStart(one, interval);
  const size_t audio = IcyFeed(
      one, reinterpret_cast<uint8_t*>(whole.data()), whole.size(),
      [](void*, std::string_view text) {
        std::string title;
        IcyStreamTitle(text, &title);
      },
      nullptr);
  if (audio > whole.size()) __builtin_trap();
  IcyDemux split;
  IcyStart(split, interval);
  std::string again;
  for (size_t at = 2; at < size; at += piece) {
    std::string chunk = bytes.substr(at, piece);
    const size_t n =
        IcyFeed(split, reinterpret_cast<uint8_t*>(chunk.data()), chunk.size(), nullptr, nullptr);
    again.append(chunk.data(), n);
  }
  if (again != whole.substr(0, audio)) __builtin_trap();
  return 0;
}
