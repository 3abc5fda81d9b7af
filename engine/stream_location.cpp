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

int DefaultPort(StreamScheme scheme) {
  return scheme == SCHEME_HTTPS ? HTTPS_DEFAULT_PORT : HTTP_DEFAULT_PORT;
}

// The Host line's value: the host, with the port when it is not the scheme's own, so a server
// with several names on one address picks the right one.
std::string HostHeader(const StreamLocation& loc) {
  std::string h = HostForRequest(loc.host);
  if (loc.port != DefaultPort(loc.scheme)) h += ":" + std::to_string(loc.port);
  return h;
}

// Drops the last segment of out, with the '/' before it.
void DropLastSegment(std::string* out) {
  const size_t slash = out->rfind('/');
  out->erase(slash == std::string::npos ? 0 : slash);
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
  // The path loses its dot segments before it is sent anywhere: "/../../etc/passwd" asks for
  // "/etc/passwd", as a browser would, and never for a name above the server's root.
  const size_t queryAt = rest.find('?');
  const std::string_view path = rest.substr(0, queryAt);
  const std::string_view query = queryAt == std::string_view::npos ? std::string_view{}
                                                                   : rest.substr(queryAt);
  std::string cleanPath = RemoveDotSegments(path);
  if (cleanPath.empty() || cleanPath.front() != '/') cleanPath.insert(0, "/");
  loc.target = cleanPath + std::string(query);
  // The location sent to a proxy: as written up to its path, then the same path and query.
  const size_t pathAt = static_cast<size_t>(rest.data() - text.data());
  loc.whole = std::string(text.substr(0, pathAt)) +
              (path.empty() && query.empty() ? std::string() : loc.target);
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

std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  while (!in.empty()) {
    if (in.substr(0, 3) == "../") {
      in.remove_prefix(3);
    } else if (in.substr(0, 2) == "./") {
      in.remove_prefix(2);
    } else if (in.substr(0, 3) == "/./") {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.substr(0, 4) == "/../") {
      in.remove_prefix(3);
      DropLastSegment(&out);
    } else if (in == "/..") {
      in = "/";
      DropLastSegment(&out);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // The first segment of what is left, with its leading '/', moves to the output.
      const size_t end = in.find('/', in.front() == '/' ? 1 : 0);
      const size_t n = end == std::string_view::npos ? in.size() : end;
      out.append(in.substr(0, n));
      in.remove_prefix(n);
    }
  }
  return out;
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
                  " HTTP/1.0\r\nHost: " + HostHeader(loc) + "\r\nAccept: */*\r\n";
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
  if (from.port != DefaultPort(from.scheme)) authority += ":" + std::to_string(from.port);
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
