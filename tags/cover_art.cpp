/*
 * Takes pictures out of ID3v2 tags and keeps copies of covers as files in a cache folder.
 * FrontCover parses the picture frames and passes them to OfferCover, which decides what is held.
 * CoverCopyIn names a copy by the picture's hash, reuses a matching file or writes a new one, and
 * then has Prune bring the folder back within its limits. The files' modification times carry the
 * order of use: a reuse renews the time, and pruning sorts by it.
 */
#include "tags/cover_art.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace plovex {

namespace {

// Prune considers only names with this prefix, so other files in the folder are left alone. Copies
// made under another prefix would no longer be pruned.
constexpr std::string_view COVER_PREFIX = "cover-";

// The end of a text that starts at p in the frame's encoding, and where the next field starts.
size_t TextEnd(int encoding, std::string_view s, size_t from, size_t* next) {
  if (encoding == 1 || encoding == 2) {
    // Two-byte encodings are searched in steps of two from the text's start. The bytes 41 00 00 01
    // are two characters; their adjacent zeros straddle a boundary and do not end the text.
    for (size_t i = from; i + 1 < s.size(); i += 2) {
      if (s[i] == '\0' && s[i + 1] == '\0') {
        *next = i + 2;
        return i;
      }
    }
  } else {
    const size_t zero = s.find('\0', from);
    if (zero != std::string_view::npos) {
      *next = zero + 1;
      return zero;
    }
  }
  *next = s.size();
  // Without a terminator the text takes the rest, and next at the end leaves the picture data
  // empty, so ParsePicture refuses the frame.
  return s.size();
}

bool ParsePicture(const std::string& c, bool v22, CoverPicture* out) {
  if (c.size() < 2) return false;
  const int encoding = static_cast<uint8_t>(c[0]);
  if (encoding > 3) return false;
  size_t at = 1;
  if (v22) {
    // The old form needs five bytes: the encoding, three letters of format and the picture type.
    if (c.size() < 5) return false;
    const std::string format = c.substr(1, 3);
    out->mime = EqualsNoCase(format, "PNG")   ? "image/png"
                : EqualsNoCase(format, "JPG") ? "image/jpeg"
                : format == "-->"             ? "-->"
                                              : "image/" + format;
    at = 4;
  } else {
    size_t next = 0;
    // The MIME type is single-byte text whatever encoding the frame names, hence the 0. For a zero
    // byte, "image/png", a zero byte, type 3, an empty description and the data, end is 10, the
    // type is at 11 and the data start at 13.
    const size_t end = TextEnd(0, c, 1, &next);
    out->mime = c.substr(1, end - 1);
    at = next;
  }
  if (at >= c.size()) return false;
  out->type = static_cast<uint8_t>(c[at++]);
  size_t next = 0;
  const size_t end = TextEnd(encoding, c, at, &next);
  const std::string_view description = std::string_view(c).substr(at, end - at);
  out->description = encoding == 0 ? Latin1ToUtf8(description) : TextFromFile(description);
  if (encoding == 1 || encoding == 2) out->description.clear();  // not shown anywhere
  out->data = c.substr(std::min(next, c.size()));
  return out->mime != "-->" && !out->data.empty();
}

std::string HomeCache() {
  // Only an absolute path is accepted. With neither variable usable the result is empty, and
  // CoverCopyIn then makes no copy.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return JoinPath(xdg, "plovex");
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return JoinPath(JoinPath(home, ".cache"), "plovex");
  return "";
}

// 64-bit FNV-1a of the picture, with its size: names the cached copy.
uint64_t PictureHash(std::string_view data) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const char c : data) {
    // The cast keeps bytes above 127 from being sign-extended, so the name does not depend on
    // whether char is signed.
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001B3ull;
  }
  return h ^ (static_cast<uint64_t>(data.size()) << 1);
}

bool MakeFolder(const std::string& folder) {
  // An existing entry counts only if it is a folder or a link to one. When the parent is missing,
  // the call makes the parent first and then tries again; the comparison of parent with folder
  // stops the recursion at a path that has no further parent.
  if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  if (errno != ENOENT) return false;
  const std::string parent(DirectoryPart(folder));
  if (parent.empty() || parent == folder || !MakeFolder(parent)) return false;
  // EEXIST is success here, since another thread or process may have made the folder in the
  // meantime.
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Removes the covers used longest ago until the folder is within its limits; keep is spared.
void Prune(const std::string& folder, const std::string& keep) {
  struct Cached {
    std::string path;
    int64_t bytes;
    int64_t used;
  };
  std::vector<Cached> covers;
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.compare(0, COVER_PREFIX.size(), COVER_PREFIX) != 0) continue;
    const std::string path = JoinPath(folder, name);
    struct stat st;
    // lstat does not follow links, so a symbolic link is neither counted nor removed.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    covers.push_back({path, st.st_size, static_cast<int64_t>(st.st_mtime)});
  }
  closedir(d);
  std::sort(covers.begin(), covers.end(),
            [](const Cached& a, const Cached& b) { return a.used > b.used; });
  int64_t total = 0;
  int count = 0;
  for (const Cached& c : covers) {
    total += c.bytes;
    ++count;
    // Going from newest to oldest, a removed file is taken off the totals again, so a smaller,
    // older one may still stay. With a limit of 100 and sizes 60, 50 and 30, the 50 goes and the
    // 30 is kept.
    if (c.path != keep && (total > COVER_CACHE_BYTES || count > COVER_CACHE_FILES)) {
      unlink(c.path.c_str());
      total -= c.bytes;
      --count;
    }
  }
}

}  // namespace

bool OfferCover(CoverPicture&& picture, CoverPicture* held, bool* found) {
  // The first picture is taken whatever its type, and later only a type 3 replaces another type.
  // Offered types 0, 4 and 3 in turn, it holds 0, passes over 4 and ends with 3.
  if (!*found || (picture.type == 3 && held->type != 3)) {
    *held = std::move(picture);
    *found = true;
  }
  return held->type == 3;
}

bool FrontCover(const Id3v2Tag& tag, CoverPicture* cover) {
  *cover = CoverPicture{};
  const bool v22 = tag.major == 2;
  bool found = false;
  for (const Id3v2Frame& f : tag.frames) {
    if (f.id != (v22 ? "PIC" : "APIC")) continue;
    std::string content;
    CoverPicture p;
    // A frame that cannot be read or parsed is skipped; p is new for each frame, so nothing
    // half-filled carries over.
    if (!FrameContent(tag, f, &content) || !ParsePicture(content, v22, &p)) continue;
    if (OfferCover(std::move(p), cover, &found)) break;
  }
  return found;
}

bool ReadId3v2Cover(const std::string& audioFile, CoverPicture* cover) {
  *cover = CoverPicture{};
  if (IsLocation(audioFile)) return false;
  const int fd = OpenRegularFile(audioFile);
  if (fd < 0) return false;
  Id3v2Tag tag;
  const bool ok = ReadId3v2TagFromFile(fd, OpenFileSize(fd), &tag);
  close(fd);
  return ok && FrontCover(tag, cover);
}

std::string_view CoverExtension(const CoverPicture& cover) {
  const std::string_view d = cover.data;
  // The leading bytes are tried before the stated MIME type, so a PNG labelled image/jpeg gets
  // "png".
  if (d.compare(0, 3, "\xFF\xD8\xFF") == 0) return "jpg";
  if (d.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return "png";
  if (d.compare(0, 4, "GIF8") == 0) return "gif";
  if (d.compare(0, 2, "BM") == 0) return "bmp";
  // The size test must come first: compare throws when its start, 8, lies past the end of the
  // data.
  if (d.size() >= 12 && d.compare(0, 4, "RIFF") == 0 && d.compare(8, 4, "WEBP") == 0) return "webp";
  if (EqualsNoCase(cover.mime, "image/jpeg") || EqualsNoCase(cover.mime, "image/jpg")) return "jpg";
  if (EqualsNoCase(cover.mime, "image/png")) return "png";
  return "";
}

std::string CoverCacheFolder() {
  return HomeCache();
}

std::string CoverCopyIn(const std::string& folder, const CoverPicture& cover) {
  if (folder.empty()) return "";
  // The name comes from the picture's hash and a fixed list of extensions only: nothing the tag
  // says ends up in the path.
  const std::string_view ext = CoverExtension(cover);
  if (ext.empty() || static_cast<int64_t>(cover.data.size()) > COVER_FILE_LIMIT) return "";
  char name[64];
  std::snprintf(name, sizeof name, "%.*s%016llx.%.*s", static_cast<int>(COVER_PREFIX.size()),
                COVER_PREFIX.data(), static_cast<unsigned long long>(PictureHash(cover.data)),
                static_cast<int>(ext.size()), ext.data());
  const std::string path = JoinPath(folder, name);
  struct stat st;
  // The same name and size are taken as the same picture without reading the file. A copy of
  // another length is written again.
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size == static_cast<off_t>(cover.data.size())) {
    utimes(path.c_str(), nullptr);  // used now: pruned last
    return path;
  }
  if (!MakeFolder(folder) || ReplaceFile(path, cover.data) != 0) return "";
  // Pruning follows a new copy only, as a reuse adds nothing to the folder.
  Prune(folder, path);
  return path;
}

}  // namespace plovex
