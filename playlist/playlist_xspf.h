// XSPF playlists ("XML Shareable Playlist Format", .xspf): a trackList of tracks, each with a
// location (a URI: file://, a relative reference, or a network location), a title and a duration
// in milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plovex {

struct XspfTrack {
  std::string location;     // as written in the file, entities decoded
  std::string title;        // UTF-8; empty when not given
  int64_t durationMs = -1;  // -1 when not given
};

// The tracks of an XSPF document, in order: every <track> inside <trackList> inside <playlist>
// (namespace prefixes aside), its first <location>, <title> and <duration>. Comments, processing
// instructions and a DOCTYPE are stepped over; CDATA sections are text; a document cut short
// gives the tracks that were whole. Never fails: a text that is not XSPF has no tracks.
std::vector<XspfTrack> ParseXspf(std::string_view xml);

// A track's location as a name to add: a file URI ("file:///a%20b.mp3", "file://localhost/...")
// becomes its path with the %XX escapes decoded to their bytes; a network location is kept; a
// reference without a scheme is a path relative to the playlist, decoded. False for another
// scheme, a file URI of another host, or a zero byte (raw or escaped).
bool XspfLocationName(std::string_view location, std::string* name);

// A name as a location: a network location as it is, a path as a file URI or (relative) a
// reference, with every byte but letters, digits, "-._~/" escaped, so that any bytes come back.
std::string XspfLocationOf(std::string_view name, bool relative);

// The whole document for tracks.
std::string BuildXspf(const std::vector<XspfTrack>& tracks);

}  // namespace plovex
