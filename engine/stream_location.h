// A network location taken apart, the proxy setting, the request text and redirect targets:
// the pure part of the network stream, without sockets.
#pragma once

#include <string>
#include <string_view>

namespace plovex {

enum StreamScheme : int { SCHEME_NONE = 0, SCHEME_HTTP, SCHEME_HTTPS, SCHEME_MMS };

inline constexpr int HTTP_DEFAULT_PORT = 80;
inline constexpr int HTTPS_DEFAULT_PORT = 443;
inline constexpr int PROXY_DEFAULT_PORT = 8080;

struct StreamLocation {
  StreamScheme scheme = SCHEME_NONE;
  std::string host;  // without brackets for a numeric IPv6 address
  int port = 0;
  std::string target;  // the path (dot segments removed) and query sent to the server, at least "/"
  std::string whole;   // the location as written with that path (sent to a proxy)
};

// The scheme of a name: "http://", "https://" or "mms://", compared case-insensitively.
StreamScheme LocationScheme(std::string_view name);
// Takes a location apart: the host runs up to the first '/', ':' (outside brackets), '?' or '#';
// a port after ':' is decimal (1-65535). False for no scheme, an empty host or a bad port.
bool ParseLocation(std::string_view text, StreamLocation* out);

struct ProxyAddress {
  std::string host;  // empty: no proxy
  int port = PROXY_DEFAULT_PORT;
};
// The proxy setting: blanks and tabs before it skipped, the host up to ':', then the port.
ProxyAddress ParseProxy(std::string_view setting);

// The path with its "." and ".." segments taken out, as a resolved reference's path is
// ("/a/./b/../c" is "/a/c"; ".." never climbs above the root). The query is left as it is.
std::string RemoveDotSegments(std::string_view path);

// The request for one stream: to a proxy the whole location, to the server its own path.
std::string BuildStreamRequest(const StreamLocation& loc, bool viaProxy, bool askMetadata);
// The request that opens a tunnel through the proxy to an https server.
std::string BuildTunnelRequest(const StreamLocation& loc);

// Where a redirect leads: an absolute location, or one relative to the location it came from.
std::string ResolveRedirect(const StreamLocation& from, std::string_view target);

}  // namespace plovex
