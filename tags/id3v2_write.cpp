/*
 * Rebuilds the text frames of an ID3v2 tag and stores the result in the file. WriteId3v2Texts
 * parses the tag twice, once as frames and once as texts; SetId3v2Texts compares those texts with
 * the wanted ones and changes the frame list through Replace. BuildId3v2 then serialises the list
 * at the old size, and its empty result is the signal to rewrite the whole file with a larger tag.
 * The audio position always comes from the old tag's tagBytes, which editing the frames leaves
 * alone.
 */
#include "tags/id3v2_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/text.h"

namespace plovex {

namespace {

constexpr int HEADER_BYTES = 10;

// UTF-8 to code points; a malformed byte counts as U+FFFD.
std::vector<uint32_t> CodePoints(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    // The lead byte tells how many bytes follow. A stray continuation byte gets 0 here and so
    // counts as malformed below.
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 &&
        (extra == 0 || i + extra >= s.size() + 0 || !IsValidUtf8(s.substr(i, extra + 1)))) {
      out.push_back(0xFFFD);
      // Only one byte is passed over, so valid characters right after a broken sequence are still
      // decoded.
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = U+00E9.
    uint32_t cp = extra ? (c & (0x3F >> extra)) : c;
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

// The text in a frame's encoding: {encoding byte, bytes}.
std::string EncodedText(int major, std::string_view utf8, bool terminated) {
  const std::vector<uint32_t> cps = CodePoints(utf8);
  // The narrowest encoding wins in both versions: one code point above 0xFF, including the U+FFFD
  // of a malformed byte, rules out ISO-8859-1 for the whole text.
  bool latin1 = true;
  for (uint32_t cp : cps) latin1 = latin1 && cp < 0x100;
  std::string out;
  if (latin1) {
    out += '\0';
    for (uint32_t cp : cps) out += static_cast<char>(cp);
    if (terminated) out += '\0';
  } else if (major == 4) {
    out += '\3';
    out += utf8;
    if (terminated) out += '\0';
  } else {
    out += '\1';
    out += "\xFF\xFE";
    auto unit = [&out](uint32_t u) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    };
    for (uint32_t cp : cps) {
      if (cp >= 0x10000) {
        // Code points past 0xFFFF need a surrogate pair: U+1F600 leaves 0xF600, which splits into
        // D83D and DE00.
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        unit(cp);
      }
    }
    if (terminated) out += std::string(2, '\0');
  }
  return out;
}

// Lays out a COMM frame: encoding byte, language, empty description with its terminator, then the
// text. The language must be exactly three bytes, because readers find the description by
// position. "ok" in English becomes 00, "eng", 00, "ok".
std::string CommentData(int major, std::string_view language, std::string_view utf8) {
  // Description and text share one encoding: the text's.
  std::string text = EncodedText(major, utf8, false);
  const char encoding = text[0];
  std::string out(1, encoding);
  out += language;
  if (encoding == '\1') {
    out += std::string("\xFF\xFE\0\0", 4);  // an empty description with its byte order mark
  } else {
    out += '\0';
  }
  // Only the encoding byte is dropped, as it already stands at the front; a UTF-16 text keeps its
  // own byte order mark.
  out += text.substr(1);
  return out;
}

// The description of a COMM frame is empty (a lone UTF-16 byte order mark counts as empty).
bool UndescribedComment(const Id3v2Tag& tag, const Id3v2Frame& f, std::string* language) {
  std::string c;
  // FrameContent comes first because a stored frame may begin with a group byte. Language is
  // filled before the description is examined, so use it only when the result is true.
  if (f.id != "COMM" || !FrameContent(tag, f, &c) || c.size() < 4) return false;
  const int encoding = static_cast<uint8_t>(c[0]);
  *language = c.substr(1, 3);
  const std::string_view rest = std::string_view(c).substr(4);
  if (encoding == 1 || encoding == 2) {
    // An empty UTF-16 description is a bare two-byte terminator, or one after a mark of either
    // byte order. A frame too short for the pattern does not match.
    return rest.compare(0, 2, std::string_view("\0\0", 2)) == 0 ||
           rest.compare(0, 4, std::string_view("\xFF\xFE\0\0", 4)) == 0 ||
           rest.compare(0, 4, std::string_view("\xFE\xFF\0\0", 4)) == 0;
  }
  return !rest.empty() && rest[0] == '\0';
}

// Puts data in place of the first frame that `matches`, and removes the other matching frames;
// an empty data removes them all; without a match, data is added at the end.
template <typename Matches>
void Replace(Id3v2Tag* tag, const std::string& id, const std::string& data, Matches matches) {
  // Empty data counts as already placed, so every match is dropped and nothing is added at the
  // end.
  bool placed = data.empty();
  std::vector<Id3v2Frame> out;
  out.reserve(tag->frames.size() + 1);
  for (Id3v2Frame& f : tag->frames) {
    if (!matches(f)) {
      out.push_back(std::move(f));
      continue;
    }
    if (placed) continue;
    // The new frame starts with zero flags, which fits its data: no group byte, no length field
    // and no inserted zeros.
    Id3v2Frame n;
    n.id = id;
    n.data = data;
    out.push_back(std::move(n));
    placed = true;
  }
  if (!placed) {
    Id3v2Frame n;
    n.id = id;
    n.data = data;
    out.push_back(std::move(n));
  }
  tag->frames = std::move(out);
}

void SetText(Id3v2Tag* tag, const std::string& id, const std::string& text) {
  // An empty text must not go through EncodedText, which would return a lone encoding byte that
  // Replace would store instead of removing the frame.
  const std::string data = text.empty() ? "" : EncodedText(tag->major, text, false);
  Replace(tag, id, data, [&id](const Id3v2Frame& f) { return f.id == id; });
}

// A size of 300 is 00 00 02 2C in 2.4 (seven bits a byte) and 00 00 01 2C in 2.3. For 2.4, n must
// be below 2^28, as higher bits are dropped.
std::string SizeField(int major, uint32_t n) {
  std::string out;
  if (major == 4) {
    for (int s = 21; s >= 0; s -= 7) out += static_cast<char>((n >> s) & 0x7F);
  } else {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((n >> s) & 0xFF);
  }
  return out;
}

// The record must lie wholly behind the ID3v2 tag, so that bytes inside the tag are not taken for
// it.
bool HasV1(int fd, int64_t size, int64_t tagEnd) {
  char sig[3];
  return size - ID3V1_SIZE >= tagEnd && ReadUpToAt(fd, size - ID3V1_SIZE, sig, 3) == 3 &&
         std::memcmp(sig, "TAG", 3) == 0;
}

bool WriteAllAt(int fd, std::string_view data, off_t at) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n =
        pwrite(fd, data.data() + done, data.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure too; otherwise the loop could spin without progress.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void SetId3v2Texts(Id3v2Tag* tag, const Id3v2Fields& before, const Id3v2Fields& after) {
  const bool v4 = tag->major == 4;
  if (after.title != before.title) SetText(tag, "TIT2", after.title);
  if (after.artist != before.artist) SetText(tag, "TPE1", after.artist);
  if (after.album != before.album) SetText(tag, "TALB", after.album);
  if (after.genre != before.genre) SetText(tag, "TCON", after.genre);
  if (after.track != before.track) SetText(tag, "TRCK", after.track);
  if (after.year != before.year) {
    SetText(tag, v4 ? "TDRC" : "TYER", after.year);
    // The other version's year frame goes, so that a stale year cannot remain beside the new one.
    SetText(tag, v4 ? "TYER" : "TDRC", "");
  }
  if (after.comment != before.comment) {
    // The language of the first undescribed comment is carried over, with "eng" when there is
    // none. It has to be looked up before Replace discards that frame.
    std::string language = "eng";
    for (const Id3v2Frame& f : tag->frames) {
      std::string l;
      if (UndescribedComment(*tag, f, &l)) {
        language = l;
        break;
      }
    }
    const std::string data =
        after.comment.empty() ? "" : CommentData(tag->major, language, after.comment);
    Replace(tag, "COMM", data, [tag](const Id3v2Frame& f) {
      std::string l;
      return UndescribedComment(*tag, f, &l);
    });
  }
}

std::string Id3v2FrameBytes(const Id3v2Tag& tag) {
  std::string out;
  for (const Id3v2Frame& f : tag.frames) {
    out += f.id;
    if (tag.major == 2) {
      const auto n = static_cast<uint32_t>(f.data.size());
      out += static_cast<char>(n >> 16);
      out += static_cast<char>(n >> 8);
      out += static_cast<char>(n);
    } else {
      out += SizeField(tag.major, static_cast<uint32_t>(f.data.size()));
      out += static_cast<char>(f.flags[0]);
      out += static_cast<char>(f.flags[1]);
    }
    out += f.data;
  }
  return out;
}

std::string BuildId3v2(const Id3v2Tag& tag, int64_t tagBytes) {
  std::string frames = Id3v2FrameBytes(tag);
  if (HEADER_BYTES + static_cast<int64_t>(frames.size()) > tagBytes) return "";
  // The header's size field holds 28 bits, so a larger body cannot be expressed.
  if (tagBytes - HEADER_BYTES >= (int64_t{1} << 28)) return "";
  std::string out = "ID3";
  out += static_cast<char>(tag.major);
  out += '\0';                                                          // revision
  out += '\0';                                                          // flags
  out += SizeField(4, static_cast<uint32_t>(tagBytes - HEADER_BYTES));  // always sync-safe
  out += frames;
  // The zero padding also marks the end of the list: ParseId3v2Tag stops at an id that starts with
  // 0.
  out.resize(static_cast<size_t>(tagBytes), '\0');
  return out;
}

int Id3v2VersionOf(std::string_view file) {
  const int fd = OpenRegularFile(std::string(file));
  if (fd < 0) return 0;
  uint8_t h[HEADER_BYTES];
  const bool ok = ReadUpToAt(fd, 0, h, sizeof h) == sizeof h && std::memcmp(h, "ID3", 3) == 0 &&
                  h[3] >= 2 && h[3] <= 4 && h[4] != 0xFF;
  close(fd);
  return ok ? h[3] : 0;
}

int WriteId3v2Texts(std::string_view file, const Id3v2Fields& after, Id3v1Step step,
                    const Id3v1Tag& v1, std::string* why) {
  const int fd = OpenRegularFile(std::string(file), O_RDWR);
  if (fd < 0) {
    *why = OpenFailureText(errno);
    return 1;
  }
  const int64_t size = OpenFileSize(fd);
  Id3v2Tag tag;
  std::string old;
  if (!ReadId3v2TagFromFile(fd, size, &tag) || tag.major < 3) {
    close(fd);
    *why = "its ID3v2 tag cannot be read, or is of version 2.2, which is not written here";
    return 1;
  }
  old.resize(static_cast<size_t>(tag.tagBytes));
  ReadUpToAt(fd, 0, old.data(), old.size());
  Id3v2Fields before;
  ParseId3v2(reinterpret_cast<const uint8_t*>(old.data()), old.size(), &before);
  SetId3v2Texts(&tag, before, after);
  const bool hadV1 = HasV1(fd, size, tag.tagBytes);
  // Where the audio stops is also where a new record belongs: over the old one, or at the end of
  // the file when there is none.
  const int64_t audioEnd = hadV1 ? size - ID3V1_SIZE : size;
  const std::string record = BuildTag(v1);

  std::string inPlace = BuildId3v2(tag, tag.tagBytes);
  if (!inPlace.empty()) {
    // The tag keeps its size: only its own bytes change, and the ID3v1 record is written over
    // or appended as the ID3v1 editor does.
    bool ok = WriteAllAt(fd, inPlace, 0);
    if (ok && step == Id3v1Step::WRITE && !WriteAllAt(fd, record, audioEnd)) {
      ok = false;
      if (!hadV1 && TruncateFile(fd, size) != 0) {
        // Nothing more can be done: the record is then partly there.
      }
    }
    if (ok && step == Id3v1Step::REMOVE && hadV1) ok = TruncateFile(fd, audioEnd) == 0;
    ok = fsync(fd) == 0 && ok;
    // The error is saved at once because close may change errno.
    const int error = errno;
    close(fd);
    if (!ok) {
      *why = std::strerror(error);
      return 1;
    }
    return 0;
  }
  // The frames have outgrown the old tag. The new one gets its ten header bytes, the frames and
  // 2048 bytes of padding.
  const int64_t frames = static_cast<int64_t>(Id3v2FrameBytes(tag).size());
  const std::string newTag = BuildId3v2(tag, HEADER_BYTES + frames + ID3V2_NEW_PADDING);
  if (newTag.empty()) {
    close(fd);
    *why = "the tag would be too large";
    return 1;
  }
  std::vector<FilePiece> pieces;
  pieces.push_back(FilePiece{newTag});
  FilePiece audio;
  audio.fd = fd;
  audio.from = tag.tagBytes;
  audio.length = audioEnd - tag.tagBytes;
  pieces.push_back(audio);
  // The audio piece ends before any old record, so REMOVE needs no piece of its own: the record is
  // simply not copied.
  if (step == Id3v1Step::WRITE) {
    pieces.push_back(FilePiece{record});
  } else if (step == Id3v1Step::KEEP && hadV1) {
    FilePiece kept;
    kept.fd = fd;
    kept.from = audioEnd;
    kept.length = ID3V1_SIZE;
    pieces.push_back(kept);
  }
  // The pieces read from fd, so it stays open until the replacement is done.
  const int result = ReplaceFilePieces(file, pieces);
  const int error = errno;
  close(fd);
  if (result != 0) *why = std::strerror(error);
  return result;
}

}  // namespace plovex
