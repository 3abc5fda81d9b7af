#include "playlist/playlist_files.h"
#include "platform/protocol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_xspf.h"
#include "settings/settings.h"

namespace plovex {

namespace {

// Makes the playlist's own directory the current one, so that its relative names resolve there.
// Returns the playlist's absolute name: a relative one would no longer name it from there.
std::string EnterPlaylistDirectory(std::string_view name) {
  std::string absolute = AbsolutePath(name);
  const std::string dir(DirectoryPart(absolute));
  if (chdir(dir.c_str()) != 0) {
    // Names then resolve against the directory we are in; nothing better can be done.
  }
  return absolute;
}

// After a load that replaced the list: stop, pick the first entry (of the shuffle when on),
// refresh the title, and play in mode 0.
void FinishReplace(int mode, int32_t shuffleStep) {
  PlaylistEvents& events = CurrentPlaylistEvents();
  events.StopPlayback();
  if (settings.shuffle) PlaylistShuffleStep(shuffleStep);
  events.RefreshTitle();
  if (mode == 0) events.Play();
}

// Names that a plain M3U line cannot hold (a line feed or another control byte but a tab, bytes
// that are not UTF-8 and would come back as Latin-1) are written as a file URL, every byte outside
// printable ASCII and every '%' as %XX, and read back to the same bytes.
constexpr std::string_view FILE_URL_PREFIX = "file://";

bool M3uLineHoldsName(std::string_view name) {
  if (!IsValidUtf8(name)) return false;
  if (name.compare(0, FILE_URL_PREFIX.size(), FILE_URL_PREFIX) == 0) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
  });
}

std::string FileUrlFromName(std::string_view absoluteName) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string url(FILE_URL_PREFIX);
  for (const char c : absoluteName) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F || c == '%') {
      url += '%';
      url += HEX[b >> 4];
      url += HEX[b & 15];
    } else {
      url += c;
    }
  }
  return url;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///a%0Ab.mp3" gives "/a\nb.mp3"; false for anything else (another host, a bad escape).
bool NameFromFileUrl(std::string_view line, std::string* name) {
  if (line.compare(0, FILE_URL_PREFIX.size(), FILE_URL_PREFIX) != 0) return false;
  line.remove_prefix(FILE_URL_PREFIX.size());
  if (line.empty() || line.front() != '/') return false;
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    const int hi = i + 2 < line.size() ? HexDigit(line[i + 1]) : -1;
    const int lo = hi >= 0 ? HexDigit(line[i + 2]) : -1;
    if (lo < 0 || (hi == 0 && lo == 0)) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  *name = std::move(out);
  return true;
}

// One M3U line: blanks before it skipped, comments and empty lines ignored, the ASX "ASF " prefix
// dropped, a file URL decoded. Returns false for a line that adds nothing, and for a line longer
// than any name the system can open.
bool M3uLineName(std::string_view line, std::string* name, bool rawFirst) {
  const size_t zero = line.find('\0');
  if (zero != std::string_view::npos) line = line.substr(0, zero);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty() || line.front() == '#' || line.front() == '\r') return false;
  if (line.size() > 4 && line.substr(0, 4) == "ASF ") line.remove_prefix(4);
  if (line.size() >= PATH_MAX * 3) return false;  // a file URL may spell each byte as %XX
  if (NameFromFileUrl(line, name)) return name->size() < PATH_MAX;
  if (line.size() >= PATH_MAX) return false;
  // Bytes that are not UTF-8 (a list written by "ls > list.m3u" in a Latin-1 or other locale) name
  // the file they name on disk, when there is one; only else are they read as Latin-1.
  if (rawFirst && !IsValidUtf8(line)) {
    const std::string raw(line);
    struct stat st;
    if (stat(raw.c_str(), &st) == 0) {
      *name = raw;
      return true;
    }
  }
  *name = TextFromFile(line);
  return true;
}

// M3U lists are read in pieces of this size, and none larger than the largest whole file read.
constexpr size_t M3U_PIECE_BYTES = size_t{4} << 20;
constexpr uint64_t M3U_MAX_BYTES = uint64_t{1} << 30;

// A PLS value that would lose blanks or quotes on reading is written in double quotes.
std::string PlsValue(std::string value) {
  if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                         value.back() == '\t' || value.front() == '"')) {
    return '"' + value + '"';
  }
  return value;
}

}  // namespace

std::string MakeRelativePath(std::string_view playlistFile, std::string_view entry) {
  const size_t slash = playlistFile.rfind('/');
  if (slash == std::string_view::npos) return std::string(entry);
  const std::string_view prefix = playlistFile.substr(0, slash + 1);
  if (entry.size() > prefix.size() && StartsWithNoCase(entry, prefix)) {
    return std::string(entry.substr(prefix.size()));
  }
  return std::string(entry);
}

namespace {

// While a downloaded playlist is read: the location it came from. Its relative names are names
// on that server, not files beside the temporary file.
std::string g_downloadedFrom;

// A relative name of a playlist from location, as a location: "b.mp3" in "http://h/d/a.m3u?x"
// is "http://h/d/b.mp3", "/b.mp3" is "http://h/b.mp3".
std::string OnServerOf(std::string_view location, std::string_view name) {
  const size_t scheme = location.find("://");
  const size_t pathStart = location.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  if (pathStart == std::string_view::npos) return std::string(location) + "/" + std::string(name);
  if (!name.empty() && name.front() == '/')
    return std::string(location.substr(0, pathStart)) + std::string(name);
  const std::string_view path = location.substr(0, location.find_first_of("?#", pathStart));
  return std::string(path.substr(0, path.rfind('/') + 1)) + std::string(name);
}

// The name to add for one read from a playlist file.
void ListedName(std::string* name) {
  if (!g_downloadedFrom.empty() && !IsLocation(*name)) *name = OnServerOf(g_downloadedFrom, *name);
}

// A playlist named by a location is downloaded into the program's temporary file, read from
// there with the same mode, and the file deleted.
int LoadDownloaded(std::string_view location, int mode, int (*load)(std::string_view, int)) {
  if (settingsFiles.download.empty()) SettingsBuildFileNames();
  const std::string file = settingsFiles.download;
  if (CurrentPlaylistDownloader().DownloadPlaylist(std::string(location), file) != 0) {
    unlink(file.c_str());
    return 1;
  }
  g_downloadedFrom = std::string(location);
  const int result = load(file, mode);
  g_downloadedFrom.clear();
  unlink(file.c_str());
  return result;
}

}  // namespace

int PlaylistLoadM3u(std::string_view name, int mode) {
  if (IsLocation(name)) return LoadDownloaded(name, mode, PlaylistLoadM3u);
  const std::string file = EnterPlaylistDirectory(name);
  const int fd = OpenRegularFile(file);
  if (fd < 0) return 1;
  const int64_t size = OpenFileSize(fd);
  if (size < 0 || static_cast<uint64_t>(size) > M3U_MAX_BYTES) {
    close(fd);
    return 1;
  }
  WaitCursorScope wait;
  const bool replace = mode <= 0 && PlaylistCount() > 0;
  if (replace) PlaylistClear();
  // The names take about the list's own room.
  playlist.entries.ReserveText(static_cast<size_t>(size));
  // The list is read a piece of whole lines at a time, each piece added before the next is
  // read, so a long list is never held whole beside its entries; the lines are the same as those
  // of the whole text split at each '\n'.
  std::string piece;
  std::vector<std::string_view> lines;
  for (bool first = true;; first = false) {
    const size_t kept = piece.size();
    piece.resize(kept + M3U_PIECE_BYTES);
    const size_t got = ReadUpTo(fd, piece.data() + kept, M3U_PIECE_BYTES);
    piece.resize(kept + got);
    const bool end = got < M3U_PIECE_BYTES;
    // A byte-order mark (editors write one in front of UTF-8 lists) is not part of the first name.
    if (first && piece.compare(0, 3, "\xEF\xBB\xBF") == 0) piece.erase(0, 3);
    const size_t lastEnd = piece.rfind('\n');
    const size_t whole = end ? piece.size() : lastEnd == std::string::npos ? 0 : lastEnd + 1;
    lines.clear();
    for (std::string_view rest(piece.data(), whole); !rest.empty();) {
      const size_t nl = rest.find('\n');
      lines.push_back(rest.substr(0, nl));
      rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    }
    PlaylistAddFiles(lines.size(), [&lines](size_t i, std::string* name) {
      if (!M3uLineName(lines[i], name, g_downloadedFrom.empty())) return false;
      ListedName(name);
      return true;
    });
    if (end) break;
    piece.erase(0, whole);  // the start of a line that goes on in the next piece
  }
  close(fd);
  if (replace) FinishReplace(mode, SHUFFLE_RESTART_M3U);
  return 0;
}

namespace {

// The M3U lines of entries from *next on, appended to out until it holds about a piece's worth;
// extended (M3U8): "#EXTM3U" first and an "#EXTINF:length,title" line before each name. False
// when there was nothing left to append.
bool M3uLines(std::string_view absolute, bool extended, std::string_view lineEnd, size_t* next,
              std::string* out) {
  const size_t count = playlist.entries.size();
  if (*next > count) return false;
  if (*next == 0 && extended) {
    *out += "#EXTM3U";
    *out += lineEnd;
  }
  if (*next == count) {
    ++*next;
    return !out->empty();
  }
  for (; *next < count && out->size() < M3U_PIECE_BYTES; ++*next) {
    const size_t i = *next;
    const std::string_view file = playlist.entries.File(i);
    if (extended) {
      const std::string_view t = playlist.entries.Title(i);
      std::string title = IsValidUtf8(t) ? std::string(t) : Latin1ToUtf8(t);
      for (char& c : title) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      const int32_t length = playlist.entries.Length(i);
      *out += "#EXTINF:" + std::to_string(length >= 0 ? length : -1) + "," + title;
      *out += lineEnd;
    }
    if (!IsLocation(file) && !M3uLineHoldsName(file)) {
      *out += FileUrlFromName(AbsolutePath(file));
      *out += lineEnd;
      continue;
    }
    std::string line = MakeRelativePath(absolute, file);
    // A relative name that the reader would take for a comment, skip blanks of, or cut an "ASF "
    // off is written whole instead, so it reads back as the same file.
    if (line.size() != file.size() &&
        (line[0] == '#' || line[0] == ' ' || line[0] == '\t' || line.compare(0, 4, "ASF ") == 0)) {
      line = file;
    }
    *out += line;
    *out += lineEnd;
  }
  return true;
}

// Writes the list a piece at a time, so a long list is never held whole a second time as text.
int SaveM3uLines(std::string_view name, bool extended, std::string_view lineEnd) {
  WaitCursorScope wait;
  const std::string absolute = AbsolutePath(name);
  size_t next = 0;
  FilePiece lines;
  lines.make = [&](std::string* out) { return M3uLines(absolute, extended, lineEnd, &next, out); };
  return ReplaceFilePieces(absolute, {lines}) == 0 ? 0 : -1;
}

}  // namespace

int PlaylistSaveM3u(std::string_view name) {
  return SaveM3uLines(name, false, "\r\n");
}

int PlaylistSaveM3u8(std::string_view name) {
  return SaveM3uLines(name, true, "\n");
}

int PlaylistLoadXspf(std::string_view name, int mode) {
  if (IsLocation(name)) return LoadDownloaded(name, mode, PlaylistLoadXspf);
  const std::string file = EnterPlaylistDirectory(name);
  std::string bytes;
  if (ReadWholeFile(file, &bytes) != 0) return 1;
  WaitCursorScope wait;
  const std::vector<XspfTrack> tracks = ParseXspf(bytes);
  const bool replace = mode <= 0 && PlaylistCount() > 0;
  if (replace) PlaylistClear();
  PlaylistAddFiles(tracks.size(), [&tracks](size_t i, std::string* name) {
    if (!XspfLocationName(tracks[i].location, name) || name->size() >= PATH_MAX) return false;
    ListedName(name);
    return true;
  });
  if (replace) FinishReplace(mode, SHUFFLE_RESTART);
  return 0;
}

int PlaylistSaveXspf(std::string_view name) {
  WaitCursorScope wait;
  const std::string absolute = AbsolutePath(name);
  std::vector<XspfTrack> tracks;
  tracks.reserve(playlist.entries.size());
  for (const auto& e : playlist.entries) {
    XspfTrack t;
    const std::string relative = MakeRelativePath(absolute, e.file);
    // A relative name is a reference against the playlist's own location; others absolute.
    t.location = XspfLocationOf(IsLocation(e.file) ? e.file : relative,
                                !IsLocation(e.file) && relative.size() != e.file.size());
    t.title = e.title;
    t.durationMs = e.length >= 0 ? int64_t{e.length} * 1000 : -1;
    tracks.push_back(std::move(t));
  }
  return ReplaceFile(absolute, BuildXspf(tracks)) == 0 ? 0 : -1;
}

int PlaylistLoadPls(std::string_view name, int mode) {
  if (IsLocation(name)) return LoadDownloaded(name, mode, PlaylistLoadPls);
  WaitCursorScope wait;
  const std::string file = EnterPlaylistDirectory(name);
  Profile profile;
  LoadProfile(file, &profile);
  const auto keys = ProfileReadSection(profile, "playlist");
  const auto countKey = keys.find("numberofentries");
  const long count = countKey == keys.end() ? -1 : ProfileParseInt(countKey->second);
  if (count <= 0) return 1;
  // The numbers 1..count that have a key, in order: the same as asking for each number in turn,
  // without walking a huge count.
  std::vector<std::pair<long, const std::string*>> files;
  for (const auto& [key, value] : keys) {
    if (key.size() < 5 || key.compare(0, 4, "file") != 0 || key[4] == '0') continue;
    if (key.size() > 4 + 18 ||
        !std::all_of(key.begin() + 4, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const long n = std::strtol(key.c_str() + 4, nullptr, 10);
    if (n >= 1 && n <= count) files.emplace_back(n, &value);
  }
  std::sort(files.begin(), files.end());
  const bool replace = mode <= 0 && PlaylistCount() > 0;
  if (replace) PlaylistClear();
  PlaylistAddFiles(files.size(), [&files](size_t i, std::string* name) {
    if (files[i].second->empty()) return false;
    *name = *files[i].second;
    ListedName(name);
    return true;
  });
  if (replace) FinishReplace(mode, SHUFFLE_RESTART);
  return 0;
}

int PlaylistSavePls(std::string_view name, bool deleteFirst) {
  WaitCursorScope wait;
  const std::string absolute = AbsolutePath(name);
  Profile profile;
  // Starting from an empty profile is deleting the file first, without a moment with no file.
  if (!deleteFirst) LoadProfile(absolute, &profile);
  std::vector<std::pair<std::string, std::string>> pairs;
  const int32_t count = PlaylistCount();
  pairs.reserve(static_cast<size_t>(count) + 2);
  for (int32_t i = 0; i < count; ++i) {
    pairs.emplace_back("File" + std::to_string(i + 1),
                       PlsValue(MakeRelativePath(absolute, playlist.entries.File(i))));
  }
  if (count == 0) pairs.emplace_back("File1", "");
  pairs.emplace_back("NumberOfEntries", std::to_string(std::max(count, int32_t{1})));
  ProfileSetStrings(profile, "playlist", pairs);
  return SaveProfile(absolute, profile) == 0 ? 0 : -1;
}

}  // namespace plovex
