/*
 * Converts between the 128-byte record at a file's end and an Id3v1Tag, and reads, writes or
 * removes that record in place. One table of offsets and widths serves both directions, so
 * ParseTag and BuildTag agree on the layout. ReadTag fetches the last 128 bytes and hands them to
 * ParseTag; WriteTag builds the whole record in memory before it touches the file. WriteTag and
 * RemoveTag both look for the "TAG" signature first, since it decides whether the file's end is a
 * record or audio. Each file function opens and closes its own descriptor, and no state is kept
 * between calls.
 */
#include "tags/id3v1.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/file_read.h"
#include "platform/text.h"

namespace plovex {

namespace {

// The position is the genre byte stored on disk, so entries must keep their order: reordering or
// inserting would rename the genres of existing files.
constexpr const char* GENRES[116] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alt. Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk/Rock",
    "National Folk",
    "Swing",
    "Fast-Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
};

// Offset and width of each text field in the record.
struct TextField {
  int offset;
  int width;
};
// The fields lie end to end after the three signature bytes: 3 + 30 = 33, 33 + 30 = 63, 63 + 30 =
// 93, 93 + 4 = 97, and 97 + 30 = 127 is the genre byte.
constexpr TextField TITLE{3, 30}, ARTIST{33, 30}, ALBUM{63, 30}, YEAR{93, 4}, COMMENT{97, 30};
constexpr int GENRE_OFFSET = 127;

// Needs a full-length record, which ParseTag checks beforehand. Spaces go before the cut at the
// zero byte, so spaces in front of a zero stay: "Blue", two spaces and zeros to the end gives
// "Blue" with both spaces.
std::string ReadField(std::string_view record, TextField f) {
  std::string_view v = record.substr(f.offset, f.width);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  const size_t zero = v.find('\0');
  if (zero != std::string_view::npos) v = v.substr(0, zero);
  return Latin1ToUtf8(v);
}

void WriteField(std::string& record, TextField f, std::string_view utf8) {
  std::string latin1 = Utf8ToLatin1(utf8);
  // The cut is made after the conversion, where a character is one byte, so it cannot split one
  // and the width counts characters, not UTF-8 bytes.
  if (latin1.size() > static_cast<size_t>(f.width)) latin1.resize(f.width);
  std::memcpy(record.data() + f.offset, latin1.data(), latin1.size());
  std::memset(record.data() + f.offset + latin1.size(), ' ', f.width - latin1.size());
}

// Opens the file for reading and writing, with its size; -1 when it cannot be opened.
int OpenForUpdate(std::string_view file, off_t* size) {
  const int fd = OpenRegularFile(std::string(file), O_RDWR);
  // *size is left unset here, so callers must test the descriptor before using it.
  if (fd < 0) return -1;
  *size = static_cast<off_t>(OpenFileSize(fd));
  return fd;
}

bool HasTagAtEnd(int fd, off_t size) {
  char sig[3];
  // The size test comes first: for a shorter file the offset would be negative.
  return size >= ID3V1_SIZE && ReadUpToAt(fd, size - ID3V1_SIZE, sig, 3) == 3 &&
         std::memcmp(sig, "TAG", 3) == 0;
}

}  // namespace

std::string_view GenreName(uint8_t genre) {
  // The bounds check covers bytes 116 to 255; the empty name is also what ends the loop in
  // GenresInListOrder.
  return genre < std::size(GENRES) ? std::string_view(GENRES[genre]) : std::string_view();
}

bool ParseTag(std::string_view record, Id3v1Tag* tag) {
  *tag = Id3v1Tag{};
  // The fields are already reset at this point, so a refused record leaves empty texts and genre
  // 255.
  if (record.size() < ID3V1_SIZE || record.substr(0, 3) != "TAG") return false;
  tag->title = ReadField(record, TITLE);
  tag->artist = ReadField(record, ARTIST);
  tag->album = ReadField(record, ALBUM);
  tag->year = ReadField(record, YEAR);
  tag->comment = ReadField(record, COMMENT);
  // char may be signed, so the cast brings a byte such as 200 back to 0..255.
  tag->genre = static_cast<uint8_t>(record[GENRE_OFFSET]);
  return true;
}

std::string BuildTag(const Id3v1Tag& tag) {
  std::string record(ID3V1_SIZE, ' ');
  std::memcpy(record.data(), "TAG", 3);
  WriteField(record, TITLE, tag.title);
  WriteField(record, ARTIST, tag.artist);
  WriteField(record, ALBUM, tag.album);
  WriteField(record, YEAR, tag.year);
  WriteField(record, COMMENT, tag.comment);
  record[GENRE_OFFSET] = static_cast<char>(tag.genre);
  return record;
}

bool ReadTag(std::string_view file, Id3v1Tag* tag) {
  *tag = Id3v1Tag{};
  const int fd = OpenRegularFile(std::string(file));
  if (fd < 0) return false;
  const int64_t size = OpenFileSize(fd);
  char record[ID3V1_SIZE];
  // A short read counts as failure, so ParseTag never sees a partly filled buffer.
  const bool ok = size >= ID3V1_SIZE &&
                  ReadUpToAt(fd, size - ID3V1_SIZE, record, sizeof record) == sizeof record;
  close(fd);
  return ok && ParseTag(std::string_view(record, ID3V1_SIZE), tag);
}

int WriteTag(std::string_view file, const Id3v1Tag& tag) {
  off_t size;
  const int fd = OpenForUpdate(file, &size);
  if (fd < 0) return 1;
  const std::string record = BuildTag(tag);
  // An existing record is overwritten and the size stays; otherwise the record is appended. With
  // 1000 bytes, writing starts at 872 if there is a tag, else at 1000, and the file grows to 1128.
  const off_t at = HasTagAtEnd(fd, size) ? size - ID3V1_SIZE : size;
  size_t done = 0;
  bool ok = true;
  // pwrite may take fewer bytes than asked, so each round continues from done; an interrupted call
  // is simply repeated.
  while (done < record.size()) {
    const ssize_t n =
        pwrite(fd, record.data() + done, record.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, or the loop could spin without progress.
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A tag that could not be appended whole is cut off again, so the file keeps its old end.
  if (!ok && at == size && TruncateFile(fd, size) != 0) ok = false;
  close(fd);
  return ok ? 0 : 1;
}

int RemoveTag(std::string_view file) {
  off_t size;
  const int fd = OpenForUpdate(file, &size);
  if (fd < 0) return 1;
  int result = 0;
  // Only the last 128 bytes are dropped, and a file without the signature is not truncated, so
  // result stays 0.
  if (HasTagAtEnd(fd, size) && TruncateFile(fd, size - ID3V1_SIZE) != 0) result = 1;
  close(fd);
  return result;
}

}  // namespace plovex
