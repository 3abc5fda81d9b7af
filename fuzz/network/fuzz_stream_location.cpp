// Locations and redirect targets as typed or as a server sends them: a location that is accepted
// never puts a line break, a blank or a NUL into the request, and its redirect targets parse the
// same way; the path sent keeps no "." or ".." segment, and taking them out twice changes
// nothing.
#include <algorithm>
#include <string>

#include "engine/stream_location.h"

using namespace plovex;

namespace {

void CheckRequest(const StreamLocation& loc) {
  for (bool proxy : {false, true}) {
    const std::string r = BuildStreamRequest(loc, proxy, true);
    // "GET target HTTP/1.0", then the Host line, then the fixed lines: nothing in the target or
    // the host can end a line early or start another header.
    const size_t line1 = r.find("\r\n");
    const size_t line2 = line1 == std::string::npos ? line1 : r.find("\r\n", line1 + 2);
    if (line2 == std::string::npos || r.compare(line1, 8, "\r\nHost: ") != 0 ||
        r.compare(line2, 15, "\r\nAccept: */*\r\n") != 0)
      __builtin_trap();
    int blanks = 0;
    for (size_t i = 0; i < line2; ++i) {
      const char c = r[i];
      if (c == '\0' || ((c == '\r' || c == '\n') && i != line1 && i != line1 + 1)) __builtin_trap();
      if (c == ' ' && i < line1) ++blanks;
    }
    if (blanks != 2) __builtin_trap();
  }
}

// No segment of the path before the query is "." or "..".
void CheckPath(const StreamLocation& loc) {
  const std::string path = loc.target.substr(0, loc.target.find('?'));
  if (path.empty() || path.front() != '/') __builtin_trap();
  for (size_t start = 1; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") __builtin_trap();
    start = end + 1;
  }
  if (RemoveDotSegments(path) != path) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t split = text.find('\x01');
  const std::string first = text.substr(0, split);
  StreamLocation loc;
  if (!ParseLocation("http://" + first, &loc)) return 0;
  if (loc.port < 1 || loc.port > 65535 || loc.host.empty() || loc.target.empty()) __builtin_trap();
  CheckRequest(loc);
  CheckPath(loc);
  const std::string once = RemoveDotSegments(first);
  if (RemoveDotSegments(once) != once && once.substr(0, 1) == "/") __builtin_trap();
  ParseProxy(first);
  if (split != std::string::npos) {
    StreamLocation next;
    if (ParseLocation(ResolveRedirect(loc, text.substr(split + 1)), &next)) {
      CheckRequest(next);
      CheckPath(next);
    }
  }
  return 0;
}
