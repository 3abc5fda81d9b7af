#include "playlist/playlist_add.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "decoder/frame_header.h"
#include "decoder/vbr_header.h"
#include "platform/atomic_file.h"
#include "platform/directory.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "platform/shell_link.h"
#include "platform/threads.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"
#include "settings/settings.h"
#include "sources/source_tags.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tags/id3v2_tag.h"

namespace plovex {

namespace {

constexpr size_t TITLE_LIMIT = 221;

// The bitrate that a frame header at the start of a file selects, in kbit/s; 128 when the file does
// not start with a frame sync or when the header's layer or bitrate index has no table entry.
int32_t FirstHeaderBitrate(const unsigned char* b) {
  const uint32_t word = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  if ((word >> 21) != 0x7FF) return 128;
  FrameHeader h;
  h.id = (word >> 19) & 1;
  h.layer = (word >> 17) & 3;
  h.bitrateIndex = (word >> 12) & 15;
  if (h.layer == 0 || h.bitrateIndex == 15) return 128;  // reserved: not a usable header
  return BitrateKbps(h);
}

// The header fields of a frame sync at b, for a Layer III tag frame; false when they name no
// rate or bitrate.
bool HeaderFromBytes(const uint8_t* b, FrameHeader* h) {
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  h->syncLowBit = (b[1] >> 4) & 1;
  h->id = (b[1] >> 3) & 1;
  h->layer = (b[1] >> 1) & 3;
  h->protectionBit = b[1] & 1;
  h->bitrateIndex = b[2] >> 4;
  h->samplingFrequency = (b[2] >> 2) & 3;
  h->paddingBit = (b[2] >> 1) & 1;
  h->mode = b[3] >> 6;
  if (h->layer == 0 || h->bitrateIndex == 0 || h->bitrateIndex == 15 || h->samplingFrequency == 3)
    return false;
  return h->syncLowBit == 1 || h->id == 0;
}

// The length in seconds from the first frame at audioAt: a tag frame's frame count when it has
// one, else the audio's bytes at the first frame's bitrate (128 kbit/s when there is no frame
// sync there; `unknown` when the header's bitrate index is 0).
int32_t EstimateLength(int fd, int64_t audioAt, int64_t size, int32_t unknown) {
  uint8_t frame[4 + VBR_TABLE_BYTES];
  const size_t got =
      size - audioAt >= 4
          ? ReadUpToAt(fd, audioAt, frame,
                       static_cast<size_t>(std::min<int64_t>(size - audioAt, sizeof frame)))
          : 0;
  const int32_t kbps = got >= 4 ? FirstHeaderBitrate(frame) : 128;
  FrameHeader h;
  if (got >= 4 && HeaderFromBytes(frame, &h)) {
    VbrHeader vbr;
    if (ReadVbrHeader(frame, static_cast<int64_t>(got), h, &vbr) && vbr.frames > 0)
      return static_cast<int32_t>(VbrSeconds(vbr, h));
  }
  if (kbps == 0) return unknown;
  return static_cast<int32_t>((size - audioAt) / (int64_t{kbps} * 125));
}

// Name parts of a file name as passed in: directory, name and extension.
struct NameParts {
  std::string_view directory, name, extension;
};

NameParts SplitName(std::string_view file) {
  NameParts p;
  const size_t mark = file.find_last_of("/.");
  size_t slash = std::string_view::npos;
  std::string_view stem = file;
  if (mark != std::string_view::npos && file[mark] == '.') {
    p.extension = file.substr(mark + 1);
    stem = file.substr(0, mark);
    slash = stem.rfind('/');
  } else {
    slash = mark;
  }
  if (slash == std::string_view::npos) {
    p.name = stem;
  } else {
    p.directory = stem.substr(0, slash);
    p.name = stem.substr(slash + 1);
  }
  return p;
}

// The folders that a batch of adds found missing, so that the other names in them need no lookup
// of their own: a name is looked up through its folder, so it cannot exist when the folder does not
// (or is no folder). Lists saved on another machine name many such files.
class MissingFolders {
 public:
  // Whether the name exists, as GetPathKind tells.
  bool Exists(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string_view folder =
        slash == std::string::npos ? std::string_view{} : std::string_view(name).substr(0, slash);
    if (!folder.empty() && !missing_.empty() && missing_.find(folder) != missing_.end())
      return false;
    struct stat st;
    if (stat(name.c_str(), &st) == 0) return true;
    if ((errno == ENOENT || errno == ENOTDIR) && !folder.empty()) {
      std::string path(folder);
      const bool gone =
          stat(path.c_str(), &st) != 0 ? errno == ENOENT || errno == ENOTDIR : !S_ISDIR(st.st_mode);
      if (gone) {
        if (missing_.size() >= MAX_FOLDERS) missing_.clear();
        missing_.insert(std::move(path));
      }
    }
    return false;
  }

 private:
  static constexpr size_t MAX_FOLDERS = 4096;
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> missing_;
};

// The file's own name without its last dot and what follows; the name as passed when it does not
// exist. folders (optional) remembers the missing folders of a batch.
std::string NameTitle(std::string_view name, MissingFolders* folders = nullptr) {
  if (folders ? !folders->Exists(std::string(name)) : GetPathKind(name) == PATH_MISSING)
    return std::string(name);
  std::string_view found = FileNamePart(name);
  const size_t dot = found.rfind('.');
  if (dot != std::string_view::npos) found = found.substr(0, dot);
  return std::string(found);
}

// The extension the add functions compare: after the last dot that follows the last '/', or the
// whole text when there is none.
std::string_view CompareExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return name;
  return name.substr(dot + 1);
}

struct DirectoryId {
  uint64_t device, inode;
  bool operator<(const DirectoryId& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
};

std::atomic<bool> stopAdding{false};
std::atomic<int> addsInProgress{0};  // nested adds on the UI thread; read by signal handlers
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Every real folder is walked once, however many links lead to it, so a tree whose folders link
// twice to the next level is not walked exponentially; file systems of the kernel's own (/proc,
// /sys and the like) hold no music and are not entered.
void AddDirectoryTree(const std::string& dir, std::set<DirectoryId>& walked) {
  if (stopAdding.load(std::memory_order_relaxed)) return;
  DirectoryId id{};
  if (!GetFileIdentity(dir, &id.device, &id.inode)) return;
  if (!walked.insert(id).second || IsPseudoFileSystem(dir)) return;
  std::vector<DirectoryItem> items;
  if (ListDirectory(dir, &items) != 0) return;
  for (const char* ext : PLAYABLE_EXTENSIONS) {
    for (const auto& item : items) {
      if (stopAdding.load(std::memory_order_relaxed)) return;
      if (!item.isDirectory && EndsWithNoCase(item.name, ext)) {
        PlaylistAddFile(JoinPath(dir, item.name));
      }
    }
  }
  for (const auto& item : items) {
    if (item.isDirectory) AddDirectoryTree(JoinPath(dir, item.name), walked);
  }
}

}  // namespace

std::string FormatTitle(std::string_view format, const TitleFields& f, std::string_view fileName) {
  const NameParts parts = SplitName(fileName);
  std::string out;
  for (size_t i = 0; i < format.size() && out.size() < TITLE_LIMIT; ++i) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 == format.size()) {
      out += '%';
      break;
    }
    const char k = format[++i];
    switch (k) {
      case '1':
        out += f.artist;
        break;
      case '2':
        out += f.title;
        break;
      case '3':
        out += f.album;
        break;
      case '4':
        out += f.year;
        break;
      case '5':
        out += f.comment;
        break;
      case '6':
        out += f.genre;
        break;
      case '7':
        out += parts.name;
        break;
      case '8':
        out += parts.directory;
        break;
      case '9':
        out += parts.extension;
        break;
      case '%':
        out += '%';
        break;
      default:
        out += '%';
        out += k;
    }
  }
  return out;
}

int TitleFromSourceTags(const SourceTags& comments, std::string_view name, std::string* title) {
  if (comments.title.empty() && comments.artist.empty() && comments.album.empty()) return 1;
  TitleFields f;
  f.title = comments.title.empty() ? "(untitled)" : comments.title;
  f.artist = comments.artist.empty() ? "(unknown)" : comments.artist;
  f.album = comments.album;
  f.year = comments.year.empty() ? "?" : comments.year;
  f.comment = comments.comment;
  f.genre = comments.genre;
  *title = FormatTitle(std::string_view(settings.titleFormat,
                                        strnlen(settings.titleFormat, sizeof settings.titleFormat)),
                       f, name);
  return 0;
}

int ReadTagTitle(std::string_view name, std::string* title, int32_t* length) {
  // FLAC, Vorbis and Opus: their comments, by the same title format.
  SourceTags comments;
  if (ReadSourceTags(std::string(name), &comments)) {
    *length = comments.lengthSeconds;
    return TitleFromSourceTags(comments, name, title);
  }
  const int fd = OpenRegularFile(std::string(name));
  if (fd < 0) return 1;
  const int64_t size = OpenFileSize(fd);
  // The ID3v2 tags in front (the first one read for its texts), then the first frame.
  Id3v2Fields v2;
  const bool haveV2 = ReadId3v2FromFile(fd, size, &v2) && !v2.Empty();
  const int64_t audioAt = LeadingTagsEnd(fd, size);
  *length = EstimateLength(fd, audioAt, size, *length);
  unsigned char record[ID3V1_SIZE];
  const bool haveRecord = size >= ID3V1_SIZE &&
                          ReadUpToAt(fd, size - ID3V1_SIZE, record, sizeof record) == sizeof record;
  close(fd);
  Id3v1Tag tag;
  const bool haveV1 =
      haveRecord &&
      ParseTag(std::string_view(reinterpret_cast<const char*>(record), ID3V1_SIZE), &tag);
  if (!haveV1 && !haveV2) return 1;
  // ID3v2 first; a text it lacks comes from the ID3v1 tag.
  auto pick = [](const std::string& first, const std::string& second) {
    return first.empty() ? second : first;
  };
  TitleFields f;
  f.title = pick(v2.title, tag.title);
  f.artist = pick(v2.artist, tag.artist);
  f.album = pick(v2.album, tag.album);
  f.year = pick(v2.year, tag.year);
  f.comment = pick(v2.comment, tag.comment);
  f.genre = pick(v2.genre, std::string(haveV1 ? GenreName(tag.genre) : ""));
  if (f.title.empty()) f.title = "(untitled)";
  if (f.artist.empty()) f.artist = "(unknown)";
  if (f.year.empty()) f.year = "?";
  *title = FormatTitle(std::string_view(settings.titleFormat,
                                        strnlen(settings.titleFormat, sizeof settings.titleFormat)),
                       f, name);
  return 0;
}

namespace {

std::string TitleFor(std::string_view name, bool useTag, int32_t* length, MissingFolders* folders) {
  int32_t estimate = -1;
  std::string title;
  const bool tagged = useTag && ReadTagTitle(name, &title, &estimate) == 0;
  if (length) *length = estimate;
  return tagged ? title : NameTitle(name, folders);
}

// The entry PlaylistAddFile appends for a name that is not empty: its absolute name against
// directory (the current one when empty), its title and length. The texts take no more room than
// they hold, as copies would.
PlaylistEntry EntryForName(std::string_view name, const std::string& directory,
                           MissingFolders* folders) {
  PlaylistEntry e;
  e.file = IsLocation(name) ? std::string(name) : AbsolutePath(name, directory);
  e.file.shrink_to_fit();
  e.title = TitleFor(name, settings.readInfoOnLoad != 0, &e.length, folders);
  e.title.shrink_to_fit();
  return e;
}

int AppendAdded(PlaylistEntry&& entry) {
  const int result = PlaylistAppendEntry(std::move(entry));
  if (result == 0) CurrentPlaylistEvents().EntryAdded();
  return result;
}

// The threads that look a batch's names up (one fewer than the processors, at most 8: the lookups
// are short system calls, mostly waiting in the kernel), how many names each takes at a time (fewer
// when tags are read, so entries keep coming), and how many blocks they may run ahead.
constexpr unsigned MAX_LOOKUP_THREADS = 8;
constexpr size_t LOOKUP_BLOCK = 128;
constexpr size_t TAG_BLOCK = 16;
constexpr size_t BLOCKS_AHEAD = 32;

}  // namespace

std::string TitleForName(std::string_view name, bool useTag, int32_t* length) {
  return TitleFor(name, useTag, length, nullptr);
}

int PlaylistAddFile(std::string_view name) {
  if (name.empty()) return 1;
  PlaylistEntry entry;
  try {
    entry = EntryForName(name, std::string(), nullptr);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return AppendAdded(std::move(entry));
}

void PlaylistAddFiles(size_t count, const std::function<bool(size_t, std::string*)>& nameAt) {
  const size_t block = settings.readInfoOnLoad != 0 ? TAG_BLOCK : LOOKUP_BLOCK;
  const unsigned processors = std::thread::hardware_concurrency();
  const int threads =
      static_cast<int>(std::min(MAX_LOOKUP_THREADS, processors > 1 ? processors - 1 : 0));
  // Relative names resolve against the directory current now, as each add would.
  const std::string directory = CurrentDirectory();
  struct Made {
    bool add = false;
    PlaylistEntry entry;
  };
  // A slot per item the helpers may hold: no more than the list has.
  std::vector<Made> made(std::min(count, block * BLOCKS_AHEAD));
  std::vector<MissingFolders> folders(static_cast<size_t>(std::max(threads, 1)));
  RunInOrder(
      count, threads, block, BLOCKS_AHEAD,
      [&](size_t i, int worker) {
        Made& m = made[i % made.size()];
        m.add = false;
        try {
          std::string name;
          if (!nameAt(i, &name) || name.empty()) return;
          m.entry = EntryForName(name, directory, &folders[static_cast<size_t>(worker)]);
          m.add = true;
        } catch (const std::bad_alloc&) {
          // Skipped, as an add that runs out of memory is.
        }
      },
      [&](size_t i) {
        Made& m = made[i % made.size()];
        if (m.add) AppendAdded(std::move(m.entry));
        m.entry = PlaylistEntry{};
      });
}

void PlaylistRefreshTitle(int32_t index) {
  if (index < 0 || index >= PlaylistCount()) return;
  auto& e = playlist.entries;
  const std::string title = TitleForName(e.File(index), true);
  try {
    e.SetTitle(index, title);
  } catch (const std::bad_alloc&) {
    // Without memory for the new title the entry keeps its old one.
  }
}

int PlaylistRefreshTitlesOf(std::string_view file) {
  int found = 0;
  for (int32_t i = 0; i < PlaylistCount(); ++i) {
    if (playlist.entries.File(i) != file) continue;
    PlaylistRefreshTitle(i);
    ++found;
  }
  return found;
}

AddingScope::AddingScope() {
  // A stop asked for before this add began is not this add's.
  if (addsInProgress.fetch_add(1) == 0) stopAdding.store(false, std::memory_order_relaxed);
}

AddingScope::~AddingScope() {
  addsInProgress.fetch_sub(1);
}

void PlaylistAddDirectory(std::string_view directory) {
  WaitCursorScope wait;
  std::string dir(directory);
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::set<DirectoryId> walked;
  AddDirectoryTree(dir, walked);
}

void PlaylistStopAdding() {
  if (addsInProgress.load() > 0) stopAdding.store(true, std::memory_order_relaxed);
}

bool PlaylistAddStopped() {
  return stopAdding.load(std::memory_order_relaxed);
}

void PlaylistAddSelection(std::string_view buffer) {
  WaitCursorScope wait;
  std::vector<std::string_view> parts;
  while (!buffer.empty()) {
    const size_t zero = buffer.find('\0');
    const std::string_view part = buffer.substr(0, zero);
    if (part.empty()) break;
    parts.push_back(part);
    if (zero == std::string_view::npos) break;
    buffer = buffer.substr(zero + 1);
  }
  if (parts.empty()) return;
  const std::string_view dir = parts[0];
  for (size_t i = 1; i < parts.size() && !PlaylistAddStopped(); ++i) {
    const std::string path = dir.empty() ? std::string(parts[i]) : JoinPath(dir, parts[i]);
    const std::string_view ext = CompareExtension(parts[i]);
    if (EqualsNoCase(ext, "m3u") || EqualsNoCase(ext, "m3u8")) {
      PlaylistLoadM3u(path, PLAYLIST_APPEND);
    } else if (EqualsNoCase(ext, "pls")) {
      PlaylistLoadPls(path, PLAYLIST_APPEND);
    } else if (EqualsNoCase(ext, "xspf")) {
      PlaylistLoadXspf(path, PLAYLIST_APPEND);
    } else {
      PlaylistAddFile(path);
    }
  }
}

void PlaylistAddAny(std::string_view name, int mode, bool resolveShortcuts) {
  AddingScope adding;
  std::string target(name);
  if (resolveShortcuts && EqualsNoCase(CompareExtension(name), "lnk")) {
    std::string resolved;
    if (ResolveShortcut(name, &resolved) == 1) target = std::move(resolved);
  }
  if (!IsLocation(target) && GetPathKind(target) == PATH_DIRECTORY) {
    PlaylistAddDirectory(target);
    return;
  }
  const std::string_view ext = CompareExtension(target);
  if (EqualsNoCase(ext, "m3u") || EqualsNoCase(ext, "m3u8")) {
    PlaylistLoadM3u(target, mode);
  } else if (EqualsNoCase(ext, "pls")) {
    PlaylistLoadPls(target, mode);
  } else if (EqualsNoCase(ext, "xspf")) {
    PlaylistLoadXspf(target, mode);
  } else {
    PlaylistAddFile(target);
  }
}

int ResolveShortcut(std::string_view shortcutPath, std::string* target) {
  std::string bytes;
  if (ReadWholeFile(shortcutPath, &bytes, size_t(1) << 20) != 0) return 0;
  std::string linked;
  if (!ParseShellLink(bytes, &linked)) return 0;
  // A relative target is relative to the folder that holds the link.
  *target = AbsolutePath(linked, DirectoryPart(AbsolutePath(shortcutPath)));
  return 1;
}

}  // namespace plovex
