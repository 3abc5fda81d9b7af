// The server's answer to a stream request: the response header (read to a bounded length), its
// status, redirect target and metadata interval, and the metadata blocks a server interleaves
// with the audio bytes when asked to ("icy-metaint").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plovex {

// The longest response header accepted: a server that sends more without ending it is refused.
inline constexpr size_t RESPONSE_HEADER_LIMIT = 16384;
// The longest metadata block a length byte can announce (255 x 16).
inline constexpr size_t ICY_METADATA_LIMIT = 255 * 16;

enum HeaderScanResult : int {
  HEADER_SCAN_MORE = 0,      // the header has not ended yet
  HEADER_SCAN_DONE = 1,      // headerLength bytes are the header
  HEADER_SCAN_NONE = 2,      // the bytes begin with no status line: all of them are data
  HEADER_SCAN_TOO_LONG = 3,  // no end within RESPONSE_HEADER_LIMIT
};

// Looks at the bytes received so far. A header starts with "HTTP/" or "ICY " and ends at an empty
// line ("\r\n\r\n", or "\n\n" from servers that end lines with a line feed alone).
int ScanResponseHeader(std::string_view received, size_t* headerLength);

struct StreamResponse {
  int status = 0;           // 200, 302, 404...
  std::string statusLine;   // the first line without its line end, for messages
  std::string location;     // the "Location" header, for redirects
  long metaInterval = 0;    // "icy-metaint": audio bytes between metadata blocks; 0 for none
  std::string stationName;  // "icy-name"
  std::string contentType;
};
// Reads the status and the fields this player uses; false for a header with no status code.
bool ParseResponseHeader(std::string_view header, StreamResponse* out);

// Takes the metadata blocks out of the audio bytes: after every metaInterval audio bytes comes a
// length byte n and n x 16 bytes of text.
struct IcyDemux {
  long interval = 0;    // 0: everything is audio
  long audioLeft = 0;   // audio bytes before the next length byte
  size_t metaLeft = 0;  // metadata bytes still to come in the current block
  bool inMeta = false;
  std::string meta;  // the block being collected
};
void IcyStart(IcyDemux& d, long interval);
// Moves the audio bytes of in[0..n) to the front of in and returns their count; each completed
// metadata block is handed to onMetadata(context, text).
size_t IcyFeed(IcyDemux& d, uint8_t* in, size_t n,
               void (*onMetadata)(void* context, std::string_view text), void* context);

// The StreamTitle='...'; value of a metadata block; false when it has none.
bool IcyStreamTitle(std::string_view metadata, std::string* title);

}  // namespace plovex
