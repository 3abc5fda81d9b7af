/*
 * Parses the server's answer from bytes in memory and separates interleaved metadata from audio.
 * ScanResponseHeader finds where the header ends, ParseResponseHeader reads its fields, and the
 * interval found there is what IcyStart needs before IcyFeed strips the blocks. IcyStreamTitle
 * then takes the title from a block's text. What must survive between reads lies in the caller's
 * IcyDemux, so each stream needs its own.
 */
#include "engine/stream_response.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace plovex {

namespace {

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  // The size test comes first because a string_view has no terminating zero to stop the
  // comparison.
  return text.size() >= prefix.size() &&
         strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string_view Trim(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  // Dropping '\r' here makes lines ended by "\r\n" and by "\n" alone come out the same.
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
    v.remove_suffix(1);
  return v;
}

}  // namespace

int ScanResponseHeader(std::string_view received, size_t* headerLength) {
  constexpr std::string_view HTTP = "HTTP/";
  constexpr std::string_view ICY = "ICY ";
  // Until enough bytes have come to tell, a prefix of a status line may still become one.
  const size_t known = std::min(received.size(), HTTP.size());
  // Only the bytes at hand are compared: "HT" may still become a status line and no bytes at all
  // fit both forms, while "HX" is ruled out at once.
  const bool maybeHttp = StartsNoCase(HTTP.substr(0, known), received.substr(0, known));
  const size_t knownIcy = std::min(received.size(), ICY.size());
  const bool maybeIcy = StartsNoCase(ICY.substr(0, knownIcy), received.substr(0, knownIcy));
  if (!maybeHttp && !maybeIcy) return HEADER_SCAN_NONE;
  if (received.size() < std::min(HTTP.size(), ICY.size())) return HEADER_SCAN_MORE;
  const std::string_view within = received.substr(0, RESPONSE_HEADER_LIMIT);
  size_t end = std::string_view::npos;
  const size_t crlf = within.find("\r\n\r\n");
  if (crlf != std::string_view::npos) end = crlf + 4;
  const size_t lf = within.find("\n\n");
  // The earlier of the two endings wins, or audio bytes after the header could be taken as part of
  // it. With no "\r\n\r\n" found, end is npos and any "\n\n" is smaller.
  if (lf != std::string_view::npos && lf + 2 < end) end = lf + 2;
  if (end != std::string_view::npos) {
    *headerLength = end;
    return HEADER_SCAN_DONE;
  }
  return received.size() >= RESPONSE_HEADER_LIMIT ? HEADER_SCAN_TOO_LONG : HEADER_SCAN_MORE;
}

bool ParseResponseHeader(std::string_view header, StreamResponse* out) {
  // Filled aside and moved to out at the end, so a failed parse leaves the caller's record as it
  // was.
  StreamResponse r;
  size_t lineEnd = header.find('\n');
  const std::string_view first = Trim(header.substr(0, lineEnd));
  r.statusLine = std::string(first);
  const size_t space = first.find(' ');
  if (space == std::string_view::npos) return false;
  // The three characters after the first space: "302" from "HTTP/1.1 302 Found", "200" from "ICY
  // 200 OK".
  const std::string_view code = first.substr(space + 1, 3);
  if (code.size() != 3) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  r.status = std::atoi(std::string(code).c_str());
  while (lineEnd != std::string_view::npos) {
    const size_t from = lineEnd + 1;
    lineEnd = header.find('\n', from);
    const std::string_view line =
        header.substr(from, lineEnd == header.npos ? header.npos : lineEnd - from);
    const size_t colon = line.find(':');
    // Passes over the empty line that ends the header; lineEnd has already moved on, so the loop
    // still advances.
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    auto is = [&](const char* n) {
      return name.size() == std::strlen(n) && strncasecmp(name.data(), n, name.size()) == 0;
    };
    if (is("location")) {
      r.location = std::string(value);
    } else if (is("icy-metaint")) {
      // Text that is not a number gives 0, which means no metadata.
      const long v = std::strtol(std::string(value).c_str(), nullptr, 10);
      // A silly interval would make the metadata eat the audio; such a server gets none taken out.
      r.metaInterval = v > 0 && v <= (1L << 20) ? v : 0;
    } else if (is("icy-name")) {
      r.stationName = std::string(value);
    } else if (is("content-type")) {
      r.contentType = std::string(value);
    }
  }
  *out = std::move(r);
  return true;
}

void IcyStart(IcyDemux& d, long interval) {
  // A full reset, so a half-collected block from an earlier stream cannot leak into this one.
  d = IcyDemux{};
  d.interval = interval;
  d.audioLeft = interval;
}

// Works in place and may stop anywhere, even inside a block, because d carries the position to the
// next call. With interval 4, the 25 bytes "abcd", a length byte 1, 16 text bytes and "efgh" leave
// "abcdefgh" in front and return 8.
size_t IcyFeed(IcyDemux& d, uint8_t* in, size_t n,
               void (*onMetadata)(void* context, std::string_view text), void* context) {
  if (d.interval <= 0) return n;
  size_t out = 0;
  size_t i = 0;
  while (i < n) {
    if (d.audioLeft > 0) {
      const size_t run = std::min(n - i, static_cast<size_t>(d.audioLeft));
      // The regions may overlap, so memmove is needed; out never passes i, and no unread input is
      // overwritten.
      if (out != i) std::memmove(in + out, in + i, run);
      out += run;
      i += run;
      d.audioLeft -= static_cast<long>(run);
      continue;
    }
    if (!d.inMeta) {
      // A length byte of 0 is an empty block: it ends at once below, without a callback, and audio
      // follows.
      d.metaLeft = static_cast<size_t>(in[i++]) * 16;
      d.inMeta = true;
      d.meta.clear();
    }
    const size_t take = std::min(n - i, d.metaLeft);
    d.meta.append(reinterpret_cast<const char*>(in + i), take);
    i += take;
    d.metaLeft -= take;
    if (d.metaLeft == 0) {
      d.inMeta = false;
      d.audioLeft = d.interval;
      // The text is a view into d.meta, which the next block clears; a callback that keeps it must
      // copy it.
      if (!d.meta.empty() && onMetadata) onMetadata(context, d.meta);
    }
  }
  return out;
}

bool IcyStreamTitle(std::string_view metadata, std::string* title) {
  const size_t zero = metadata.find('\0');
  // Cuts the zero padding that fills a block up to a multiple of 16.
  if (zero != std::string_view::npos) metadata = metadata.substr(0, zero);
  constexpr std::string_view KEY = "StreamTitle='";
  const size_t at = metadata.find(KEY);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = metadata.substr(at + KEY.size());
  // The value ends at "';" (a title may itself hold an apostrophe), or at the last quote.
  size_t end = rest.find("';");
  if (end == std::string_view::npos) end = rest.rfind('\'');
  if (end == std::string_view::npos) end = rest.size();
  // From "StreamTitle='Rock 'n' Roll';" this takes "Rock 'n' Roll", as the inner quotes have no
  // ';' after them.
  std::string t(rest.substr(0, end));
  // Control characters never reach a display or a terminal.
  for (char& c : t) {
    // Bytes from 0x80 up are kept, so UTF-8 text survives; the cast stops them from counting as
    // negative.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  *title = std::move(t);
  return true;
}

}  // namespace plovex
