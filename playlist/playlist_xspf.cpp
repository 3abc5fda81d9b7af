/*
 * Turns XSPF text into tracks and tracks back into XSPF text, and converts entry names to and from
 * the locations held in them. Two layers of escaping are kept apart: ParseXspf and BuildXspf
 * handle XML entities, XspfLocationName and XspfLocationOf handle %XX escapes. So a reader calls
 * ParseXspf first and then XspfLocationName on each location, while a writer calls XspfLocationOf
 * on each name before BuildXspf. Nothing is remembered between calls.
 */
#include "playlist/playlist_xspf.h"

#include <cstdio>
#include <cstdlib>

#include "platform/paths.h"
#include "platform/text.h"

namespace plovex {

namespace {

constexpr size_t DEPTH_LIMIT = 64;  // deeper elements are read as text of the one above

// Cuts at the first colon, so "x:track" and "track" both give "track".
std::string_view LocalName(std::string_view qualified) {
  const size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Text with its entities decoded: the five named ones and numeric ones; anything else as written.
void AppendDecoded(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const size_t semi = text.find(';', i);
    // The longest numeric form in range, "&#x10FFFF;", has its ';' 9 places after the '&', so the
    // limit of 12 loses no valid entity.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += '&';
      continue;
    }
    const std::string_view e = text.substr(i + 1, semi - i - 1);
    static constexpr struct {
      std::string_view name;
      char c;
    } NAMED[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& n : NAMED) {
      if (e == n.name) {
        out += n.c;
        done = true;
      }
    }
    if (!done && e.size() >= 2 && e[0] == '#') {
      const bool hex = e[1] == 'x' || e[1] == 'X';
      const std::string digits(e.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // The whole digit string must be used up, so "&#12z;" stays as written. Zero, surrogates and
      // values past 0x10FFFF have no valid character and stay as written too.
      if (!digits.empty() && end && *end == '\0' && cp > 0 && cp <= 0x10FFFF &&
          !(cp >= 0xD800 && cp < 0xE000)) {
        AppendUtf8(out, static_cast<uint32_t>(cp));
        done = true;
      }
    }
    // Only the '&' is consumed here and the scan goes on right after it, so in "&a&lt;" the later
    // entity is still decoded, giving "&a<".
    if (!done) {
      out += '&';
      continue;
    }
    // Going on after the ';' decodes each entity once: "&amp;lt;" gives "&lt;", not "<".
    i = semi;
  }
}

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes into out, which holds a partial result when this returns false. A '+' is not
// turned into a space.
bool PercentDecoded(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\0') return false;  // no name holds a zero byte, written raw or escaped
    if (s[i] != '%') {
      *out += s[i];
      continue;
    }
    // Both digits must lie inside the text. A failed first digit also leaves lo at -1, so the one
    // test below covers both: "100%.mp3" keeps its '%', while "%2F" gives 2 * 16 + 15 = 47, a '/'.
    const int hi = i + 2 < s.size() ? HexDigit(s[i + 1]) : -1;
    const int lo = hi >= 0 ? HexDigit(s[i + 2]) : -1;
    if (lo < 0) {
      *out += '%';  // a bare '%' is kept as written
      continue;
    }
    if (hi == 0 && lo == 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

void AppendEscapedXml(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // The cast to unsigned matters: where char is signed, the bytes of a UTF-8 sequence are
      // negative and would be dropped as control characters. A carriage return is dropped.
      default:
        // XML 1.0 has no form for the other control characters.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
}

}  // namespace

// Walks from one '<' to the next, with i moved past each construct once it is read. A construct
// without its end mark leaves the loop, and the track still open is then not added.
std::vector<XspfTrack> ParseXspf(std::string_view xml) {
  std::vector<XspfTrack> tracks;
  std::vector<std::string> stack;  // local names of the open elements
  XspfTrack track;
  bool inTrack = false;
  bool have[3] = {false, false, false};  // location, title, duration taken
  std::string text;                      // of the innermost field element
  int field = -1;                        // 0 location, 1 title, 2 duration; -1 none
  auto fieldOf = [&]() {
    // playlist/trackList/track/<field>
    if (stack.size() != 4 || LocalName(stack[0]) != "playlist" ||
        LocalName(stack[1]) != "trackList" || LocalName(stack[2]) != "track")
      return -1;
    const std::string_view n = LocalName(stack[3]);
    return n == "location" ? 0 : n == "title" ? 1 : n == "duration" ? 2 : -1;
  };
  size_t i = 0;
  while (i < xml.size()) {
    const size_t lt = xml.find('<', i);
    const std::string_view chunk = xml.substr(i, lt == std::string_view::npos ? xml.npos : lt - i);
    if (field >= 0) AppendDecoded(text, chunk);
    if (lt == std::string_view::npos) break;
    const std::string_view rest = xml.substr(lt);
    if (rest.compare(0, 4, "<!--") == 0) {
      const size_t end = xml.find("-->", lt + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    // CDATA is appended without entity decoding, so "&amp;" inside it stays five characters.
    if (rest.compare(0, 9, "<![CDATA[") == 0) {
      const size_t end = xml.find("]]>", lt + 9);
      if (end == std::string_view::npos) break;
      if (field >= 0) text += xml.substr(lt + 9, end - lt - 9);
      i = end + 3;
      continue;
    }
    if (rest.compare(0, 2, "<?") == 0) {
      const size_t end = xml.find("?>", lt + 2);
      if (end == std::string_view::npos) break;
      i = end + 2;
      continue;
    }
    // A tag: up to its '>' outside quotes.
    size_t gt = lt + 1;
    char quote = 0;
    // Quotes are tracked so that a '>' in an attribute value, as in title="a>b", does not end the
    // tag.
    for (; gt < xml.size(); ++gt) {
      if (quote) {
        if (xml[gt] == quote) quote = 0;
      } else if (xml[gt] == '"' || xml[gt] == '\'') {
        quote = xml[gt];
      } else if (xml[gt] == '>') {
        break;
      }
    }
    if (gt >= xml.size()) break;
    const std::string_view tag = xml.substr(lt + 1, gt - lt - 1);
    i = gt + 1;
    if (tag.empty() || tag[0] == '!') continue;  // a DOCTYPE or the like
    if (tag[0] == '/') {
      // Closing: the innermost open element of that name, and any left open inside it.
      std::string_view name = tag.substr(1);
      name = name.substr(0, name.find_first_of(" \t\r\n"));
      // Searches from the innermost element outwards. A closing tag that matches no open element
      // changes nothing.
      for (size_t d = stack.size(); d-- > 0;) {
        if (stack[d] != name) continue;
        // Unwinds one level at a time, so unclosed children are finished first. For "</track>"
        // with <location> still open, d is 2: at size 4 the location is stored, at size 3 the
        // track is added, and the loop stops at size 2.
        while (stack.size() > d) {
          if (field >= 0 && stack.size() == 4) {
            // Location and duration lose the white space of indented files, which would otherwise
            // make the duration's check for a full parse fail. A title keeps its spaces.
            const std::string value = field == 1 ? text : Trimmed(text);
            if (!have[field]) {
              if (field == 0) track.location = value;
              if (field == 1) track.title = value;
              if (field == 2) {
                char* end = nullptr;
                const long long ms = std::strtoll(value.c_str(), &end, 10);
                if (!value.empty() && end && *end == '\0' && ms >= 0) track.durationMs = ms;
              }
              // Set even for an empty or unparsable value, so a later element of the same name
              // does not replace it.
              have[field] = true;
            }
            field = -1;
            text.clear();
          }
          if (inTrack && stack.size() == 3) {
            // A track without a location has nothing to play and is dropped.
            if (!track.location.empty()) tracks.push_back(std::move(track));
            track = XspfTrack{};
            inTrack = false;
          }
          stack.pop_back();
        }
        break;
      }
      continue;
    }
    const bool selfClosing = tag.back() == '/';
    std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
    // A self-closing element has no closing tag to pop it, so it must not be pushed. "<location/>"
    // therefore does not count as the track's first location.
    if (name.empty() || selfClosing || stack.size() >= DEPTH_LIMIT) continue;
    // The name is kept with its prefix, because closing tags are compared whole; LocalName strips
    // it only where the path is tested.
    stack.emplace_back(name);
    if (stack.size() == 3 && LocalName(stack[0]) == "playlist" &&
        LocalName(stack[1]) == "trackList" && LocalName(name) == "track") {
      inTrack = true;
      track = XspfTrack{};
      have[0] = have[1] = have[2] = false;
    }
    if (inTrack && stack.size() == 4) {
      field = fieldOf();
      if (field >= 0 && have[field]) field = -1;
      text.clear();
    } else if (stack.size() > 4) {
      // Markup inside a field is not part of its text.
    }
  }
  return tracks;
}

bool XspfLocationName(std::string_view location, std::string* name) {
  if (IsLocation(location)) {
    *name = std::string(location);
    return true;
  }
  const size_t colon = location.find(':');
  const size_t slash = location.find('/');
  // A colon counts as a scheme's only before the first slash: "a/b:c.mp3" is a relative path,
  // "a:b.mp3" has a scheme and is refused further down.
  const bool hasScheme = colon != std::string_view::npos && colon > 0 &&
                         (slash == std::string_view::npos || colon < slash);
  if (!hasScheme) return PercentDecoded(location, name) && !name->empty();
  if (!StartsWithNoCase(location, "file://")) return false;
  std::string_view path = location.substr(7);
  // Removes 9 of the 10 characters matched, leaving the slash that starts the path. Any other host
  // leaves a path without a leading slash, which the next test refuses.
  if (StartsWithNoCase(path, "localhost/")) path.remove_prefix(9);
  if (path.empty() || path.front() != '/') return false;
  return PercentDecoded(path, name);
}

// Escaping ':' and '%' as well is what lets XspfLocationName restore the name: a relative
// "a:b.mp3" becomes "a%3Ab.mp3" and is not taken for a scheme.
std::string XspfLocationOf(std::string_view name, bool relative) {
  if (IsLocation(name)) return std::string(name);
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out = relative ? "" : "file://";
  for (const char c : name) {
    // Unsigned, so that the shift gives a table index from 0 to 15: byte 0xE9 gives 14 and 9,
    // written "%E9".
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += HEX[b >> 4];
      out += HEX[b & 15];
    }
  }
  return out;
}

// Locations must already be in the form XspfLocationOf gives; only XML escaping is added here.
std::string BuildXspf(const std::vector<XspfTrack>& tracks) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
      "  <trackList>\n";
  for (const XspfTrack& t : tracks) {
    out += "    <track>\n      <location>";
    AppendEscapedXml(out, t.location);
    out += "</location>\n";
    if (!t.title.empty()) {
      out += "      <title>";
      // The document declares UTF-8, so a title that is not valid UTF-8 is converted from Latin-1
      // first.
      AppendEscapedXml(out, IsValidUtf8(t.title) ? t.title : Latin1ToUtf8(t.title));
      out += "</title>\n";
    }
    // Zero is a known length and is written; a negative one is left out and reads back as -1.
    if (t.durationMs >= 0) {
      out += "      <duration>" + std::to_string(t.durationMs) + "</duration>\n";
    }
    out += "    </track>\n";
  }
  out += "  </trackList>\n</playlist>\n";
  return out;
}

}  // namespace plovex
