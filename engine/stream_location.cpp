#include "engine/stream_location.h"

#include <strings.h>

#include "engine/engine_shell.h"

namespace plovex {

namespace {

struct SchemeName {
  const char* prefix;
  StreamScheme scheme;
  int port;
};
constexpr SchemeName SCHEMES[] = {
    {"http://", SCHEME_HTTP, HTTP_DEFAULT_PORT},
    {"https://", SCHEME_HTTPS, HTTPS_DEFAULT_PORT},
    {"mms://", SCHEME_MMS, HTTP_DEFAULT_PORT},
};

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// A decimal port 1-65535 and nothing else; 0 when it is not one.
int ParsePort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return 0;
  int port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port <= 65535 ? port : 0;
}

std::string HostForRequest(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

StreamScheme LocationScheme(std::string_view name) {
  for (const SchemeName& s : SCHEMES) {
    if (StartsNoCase(name, s.prefix)) return s.scheme;
  }
  return SCHEME_NONE;
}

bool ParseLocation(std::string_view text, StreamLocation* out) {
  StreamLocation loc;
  const SchemeName* scheme = nullptr;
  for (const SchemeName& s : SCHEMES) {
    if (StartsNoCase(text, s.prefix)) scheme = &s;
  }
  if (!scheme) return false;
  loc.scheme = scheme->scheme;
  loc.port = scheme->port;
  loc.whole = std::string(text);
  std::string_view rest = text.substr(std::string_view(scheme->prefix).size());
  // A user name (and password) in front of the host ("user:pw@host") is not sent anywhere.
  const size_t at = rest.substr(0, rest.find_first_of("/?#")).rfind('@');
  if (at != std::string_view::npos) rest.remove_prefix(at + 1);
  size_t hostEnd;
  if (!rest.empty() && rest.front() == '[') {
    hostEnd = rest.find(']');
    if (hostEnd == std::string_view::npos) return false;
    loc.host = std::string(rest.substr(1, hostEnd - 1));
    ++hostEnd;
  } else {
    hostEnd = rest.find_first_of("/:?#");
    if (hostEnd == std::string_view::npos) hostEnd = rest.size();
    loc.host = std::string(rest.substr(0, hostEnd));
  }
  if (loc.host.empty()) return false;
  rest = rest.substr(hostEnd);
  if (!rest.empty() && rest.front() == ':') {
    const size_t portEnd = rest.find_first_of("/?#");
    loc.port =
        ParsePort(rest.substr(1, portEnd == std::string_view::npos ? rest.npos : portEnd - 1));
    if (loc.port == 0) return false;
    rest = portEnd == std::string_view::npos ? std::string_view{} : rest.substr(portEnd);
  }
  const size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
  loc.target = rest.empty() || rest.front() != '/' ? "/" + std::string(rest) : std::string(rest);
  // A blank typed into a location is sent escaped; bytes that would end the request line or add
  // a header never go out.
  for (std::string* part : {&loc.whole, &loc.target}) {
    for (size_t i = part->find(' '); i != std::string::npos; i = part->find(' ', i))
      part->replace(i, 1, "%20");
  }
  for (char c : loc.whole + loc.host) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0') return false;
  }
  *out = std::move(loc);
  return true;
}

ProxyAddress ParseProxy(std::string_view setting) {
  ProxyAddress p;
  while (!setting.empty() && (setting.front() == ' ' || setting.front() == '\t'))
    setting.remove_prefix(1);
  while (!setting.empty() && (setting.back() == ' ' || setting.back() == '\t'))
    setting.remove_suffix(1);
  const size_t colon = setting.find(':');
  p.host = std::string(setting.substr(0, colon));
  if (colon != std::string_view::npos) {
    // A port that is no number connects nowhere sensible: port 0 is refused by the connection.
    p.port = ParsePort(setting.substr(colon + 1));
  }
  return p;
}

std::string BuildStreamRequest(const StreamLocation& loc, bool viaProxy, bool askMetadata) {
  std::string r = "GET " + (viaProxy ? loc.whole : loc.target) +
                  " HTTP/1.0\r\nHost: " + HostForRequest(loc.host) + "\r\nAccept: */*\r\n";
  if (loc.scheme == SCHEME_MMS) {
    return r +
           "User-Agent: NSPlayer/2.0\nPragma: "
           "no-cache,rate=1.000000,stream-time=0,stream-offset=0:0,request-context=0\n\n";
  }
  r += std::string("User-Agent: ") + PRODUCT_NAME + "/" + VERSION_TEXT + "\r\n";
  if (askMetadata) r += "Icy-MetaData: 1\r\n";
  return r + "\r\n";
}

std::string BuildTunnelRequest(const StreamLocation& loc) {
  const std::string hostPort = HostForRequest(loc.host) + ":" + std::to_string(loc.port);
  return "CONNECT " + hostPort + " HTTP/1.0\r\nHost: " + hostPort + "\r\n\r\n";
}

std::string ResolveRedirect(const StreamLocation& from, std::string_view target) {
  while (!target.empty() && (target.front() == ' ' || target.front() == '\t'))
    target.remove_prefix(1);
  // An absolute target, also of a scheme this player does not speak (refused when parsed).
  const size_t scheme = target.find("://");
  if (scheme != std::string_view::npos && target.find_first_of("/?#") > scheme)
    return std::string(target);
  const std::string prefix = from.whole.substr(0, from.whole.find("://") + 3);
  std::string authority = HostForRequest(from.host);
  const bool defaultPort =
      from.port == (from.scheme == SCHEME_HTTPS ? HTTPS_DEFAULT_PORT : HTTP_DEFAULT_PORT);
  if (!defaultPort) authority += ":" + std::to_string(from.port);
  if (target.substr(0, 2) == "//") return prefix + std::string(target.substr(2));
  if (!target.empty() && target.front() == '/') {
    return prefix + authority + std::string(target);
  }
  // Relative to the directory of the current path.
  std::string dir = from.target.substr(0, from.target.find('?'));
  dir = dir.substr(0, dir.rfind('/') + 1);
  return prefix + authority + dir + std::string(target);
}

}  // namespace plovex
