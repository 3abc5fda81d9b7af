#include "sources/flac_comment_write.h"

#include <FLAC/metadata.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace plovex {

namespace {

// What each FLAC__Metadata_ChainStatus means to the user, in the enum's order.
constexpr const char* CHAIN_FAULTS[] = {
    "",                                              // OK
    "the edit is not valid",                         // ILLEGAL_INPUT
    "the file cannot be opened",                     // ERROR_OPENING_FILE
    "not a FLAC file",                               // NOT_A_FLAC_FILE
    "the file is read-only",                         // NOT_WRITABLE
    "the file's metadata blocks are damaged",        // BAD_METADATA
    "the file cannot be read",                       // READ_ERROR
    "a seek in the file failed",                     // SEEK_ERROR
    "the file cannot be written",                    // WRITE_ERROR
    "the new copy could not take the file's place",  // RENAME_ERROR
    "the temporary copy could not be removed",       // UNLINK_ERROR
    "out of memory",                                 // MEMORY_ALLOCATION_ERROR
    "libFLAC failed",                                // INTERNAL_ERROR
    "libFLAC failed",                                // INVALID_CALLBACKS
    "libFLAC failed",                                // READ_WRITE_MISMATCH
    "libFLAC failed",                                // WRONG_WRITE_CALL
};

// The chain's fault, with the system's word for it when the call left one in errno.
std::string ChainFault(FLAC__Metadata_Chain* chain, int err) {
  const unsigned status = FLAC__metadata_chain_status(chain);
  std::string why = status < std::size(CHAIN_FAULTS) ? CHAIN_FAULTS[status] : "libFLAC failed";
  if (err != 0) why += std::string(": ") + std::strerror(err);
  return why;
}

using Chain = std::unique_ptr<FLAC__Metadata_Chain, decltype(&FLAC__metadata_chain_delete)>;
using Iterator =
    std::unique_ptr<FLAC__Metadata_Iterator, decltype(&FLAC__metadata_iterator_delete)>;

// The chain's comment block; one is put after STREAMINFO when there is none. Null when out of
// memory.
FLAC__StreamMetadata* CommentBlock(FLAC__Metadata_Chain* chain) {
  const Iterator it(FLAC__metadata_iterator_new(), &FLAC__metadata_iterator_delete);
  if (!it) return nullptr;
  FLAC__metadata_iterator_init(it.get(), chain);
  do {
    if (FLAC__metadata_iterator_get_block_type(it.get()) == FLAC__METADATA_TYPE_VORBIS_COMMENT)
      return FLAC__metadata_iterator_get_block(it.get());
  } while (FLAC__metadata_iterator_next(it.get()));
  FLAC__StreamMetadata* block = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
  FLAC__metadata_iterator_init(it.get(), chain);
  if (block && !FLAC__metadata_iterator_insert_block_after(it.get(), block)) {
    FLAC__metadata_object_delete(block);
    return nullptr;
  }
  return block;
}

// stdio files through libFLAC's I/O callbacks.
size_t FileRead(void* ptr, size_t size, size_t n, FLAC__IOHandle h) {
  return std::fread(ptr, size, n, static_cast<FILE*>(h));
}
size_t FileWrite(const void* ptr, size_t size, size_t n, FLAC__IOHandle h) {
  return std::fwrite(ptr, size, n, static_cast<FILE*>(h));
}
int FileSeek(FLAC__IOHandle h, FLAC__int64 offset, int whence) {
  return fseeko(static_cast<FILE*>(h), static_cast<off_t>(offset), whence);
}
FLAC__int64 FileTell(FLAC__IOHandle h) {
  return ftello(static_cast<FILE*>(h));
}
int FileEof(FLAC__IOHandle h) {
  return std::feof(static_cast<FILE*>(h));
}
constexpr FLAC__IOCallbacks FILE_IO = {FileRead, FileWrite, FileSeek, FileTell, FileEof, nullptr};

// The file's metadata held in memory: a write in place goes here first, to be checked before
// any of it reaches the file.
struct Region {
  std::string bytes;
  size_t at = 0;
};
size_t RegionRead(void* ptr, size_t size, size_t n, FLAC__IOHandle h) {
  auto* r = static_cast<Region*>(h);
  if (size == 0) return 0;
  const size_t count = std::min(n, (r->bytes.size() - std::min(r->at, r->bytes.size())) / size);
  if (count == 0) return 0;
  std::memcpy(ptr, r->bytes.data() + r->at, count * size);
  r->at += count * size;
  return count;
}
size_t RegionWrite(const void* ptr, size_t size, size_t n, FLAC__IOHandle h) {
  auto* r = static_cast<Region*>(h);
  const size_t count = size * n;
  if (count == 0) return n;  // libFLAC writes empty fields too, from no buffer at all
  if (r->at + count > r->bytes.size()) r->bytes.resize(r->at + count);
  std::memcpy(r->bytes.data() + r->at, ptr, count);
  r->at += count;
  return n;
}
int RegionSeek(FLAC__IOHandle h, FLAC__int64 offset, int whence) {
  auto* r = static_cast<Region*>(h);
  const FLAC__int64 base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<FLAC__int64>(r->at)
                                                : static_cast<FLAC__int64>(r->bytes.size());
  if (base + offset < 0) return -1;
  r->at = static_cast<size_t>(base + offset);
  return 0;
}
FLAC__int64 RegionTell(FLAC__IOHandle h) {
  return static_cast<FLAC__int64>(static_cast<Region*>(h)->at);
}
int RegionEof(FLAC__IOHandle h) {
  auto* r = static_cast<Region*>(h);
  return r->at >= r->bytes.size();
}
constexpr FLAC__IOCallbacks REGION_IO = {RegionRead, RegionWrite, RegionSeek,
                                         RegionTell, RegionEof,   nullptr};

using ReadAt = std::function<bool(int64_t at, uint8_t* out, size_t n)>;

bool FileReadAt(int fd, int64_t at, uint8_t* out, size_t n) {
  return pread(fd, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
}

// Where the audio starts: after any ID3v2 tags, "fLaC" and the metadata blocks as their headers
// chain up to the last one. -1 when the marker is missing or a block runs past `size`.
int64_t AudioStart(const ReadAt& readAt, int64_t size) {
  int64_t at = 0;
  uint8_t h[10];
  while (readAt(at, h, 10) && std::memcmp(h, "ID3", 3) == 0) {
    const int64_t body = (int64_t{h[6] & 0x7F} << 21) | (int64_t{h[7] & 0x7F} << 14) |
                         (int64_t{h[8] & 0x7F} << 7) | int64_t{h[9] & 0x7F};
    at += 10 + body + ((h[5] & 0x10) ? 10 : 0);
  }
  if (!readAt(at, h, 4) || std::memcmp(h, "fLaC", 4) != 0) return -1;
  at += 4;
  for (;;) {
    if (!readAt(at, h, 4)) return -1;
    at += 4 + ((int64_t{h[1]} << 16) | (int64_t{h[2]} << 8) | int64_t{h[3]});
    if (at > size) return -1;
    if (h[0] & 0x80) return at;
  }
}

// True when `count` bytes from a's offset equal those from b's.
bool SameBytes(int a, int64_t atA, int b, int64_t atB, int64_t count) {
  std::vector<uint8_t> x(1 << 16), y(1 << 16);
  for (int64_t done = 0; done < count;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 16));
    if (!FileReadAt(a, atA + done, x.data(), n) || !FileReadAt(b, atB + done, y.data(), n) ||
        std::memcmp(x.data(), y.data(), n) != 0)
      return false;
    done += static_cast<int64_t>(n);
  }
  return true;
}

// What is said when libFLAC's blocks do not come out as they went in: it writes a damaged block
// back from what it understood of it, which need not be the length the block's header gives.
constexpr const char* REWRITE_FAULT =
    "a metadata block of the file is damaged and would be written wrongly";

// True when the chain starts with a STREAMINFO block of the standard length.
bool StreamInfoReadable(FLAC__Metadata_Chain* chain) {
  const Iterator it(FLAC__metadata_iterator_new(), &FLAC__metadata_iterator_delete);
  if (!it) return false;
  FLAC__metadata_iterator_init(it.get(), chain);
  const FLAC__StreamMetadata* first = FLAC__metadata_iterator_get_block(it.get());
  return first && first->type == FLAC__METADATA_TYPE_STREAMINFO &&
         first->length == FLAC__STREAM_METADATA_STREAMINFO_LENGTH;
}

}  // namespace

bool WriteFlacComments(const std::string& path, const std::vector<CommentEdit>& edits,
                       std::string* error) {
  auto fail = [error](std::string why) {
    *error = std::move(why);
    return false;
  };
  // The file a link names is edited, not replaced by a file in the link's place.
  char resolved[PATH_MAX];
  const std::string file = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
  if (access(file.c_str(), F_OK) != 0) return fail("the file is not there");
  // A rewrite renames a new copy over the file, which a folder the user may write allows even
  // for a file marked read-only: the mark is honoured here.
  if (access(file.c_str(), W_OK) != 0) return fail("the file is read-only");
  const std::unique_ptr<FILE, decltype(&std::fclose)> in(std::fopen(file.c_str(), "rb"),
                                                         &std::fclose);
  struct stat st {};
  if (!in || fstat(fileno(in.get()), &st) != 0)
    return fail(std::string("the file cannot be opened: ") + std::strerror(errno));
  const int inFd = fileno(in.get());
  const Chain chain(FLAC__metadata_chain_new(), &FLAC__metadata_chain_delete);
  if (!chain) return fail("out of memory");
  errno = 0;
  if (!FLAC__metadata_chain_read_with_callbacks(chain.get(), in.get(), FILE_IO))
    return fail(ChainFault(chain.get(), errno));
  // libFLAC's decoder reads a STREAMINFO block as its fixed 34 bytes whatever length it claims,
  // and would then miss a comment block written after a longer one: the edit would be saved and
  // never seen.
  if (!StreamInfoReadable(chain.get())) return fail("the file's stream information is damaged");
  const int64_t size = st.st_size;
  const auto readIn = [inFd](int64_t at, uint8_t* out, size_t n) {
    return FileReadAt(inFd, at, out, n);
  };
  const int64_t start = AudioStart(readIn, size);
  if (start < 0) return fail(CHAIN_FAULTS[FLAC__METADATA_CHAIN_STATUS_BAD_METADATA]);
  FLAC__StreamMetadata* block = CommentBlock(chain.get());
  if (!block) return fail("out of memory");
  for (const CommentEdit& e : edits) {
    if (e.value.empty()) {
      if (FLAC__metadata_object_vorbiscomment_remove_entries_matching(block, e.name.c_str()) < 0)
        return fail("out of memory");
      continue;
    }
    FLAC__StreamMetadata_VorbisComment_Entry entry{};
    if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, e.name.c_str(),
                                                                        e.value.c_str()))
      return fail("the text of " + e.name + " is not valid");
    const int at = FLAC__metadata_object_vorbiscomment_find_entry_from(block, 0, e.name.c_str());
    const bool ok = at >= 0
                        ? FLAC__metadata_object_vorbiscomment_set_comment(
                              block, static_cast<unsigned>(at), entry, true)
                        : FLAC__metadata_object_vorbiscomment_append_comment(block, entry, true);
    std::free(entry.entry);
    if (!ok) return fail("out of memory");
  }
  // All padding in one block at the end, so that as much of it as there is can take the change.
  FLAC__metadata_chain_sort_padding(chain.get());

  if (!FLAC__metadata_chain_check_if_tempfile_needed(chain.get(), true)) {
    // In place, within the padding: the blocks are written over a copy of the metadata first, and
    // reach the file only when they chain up to the same start of the audio.
    Region region;
    region.bytes.resize(static_cast<size_t>(start));
    if (!FileReadAt(inFd, 0, reinterpret_cast<uint8_t*>(region.bytes.data()), region.bytes.size()))
      return fail(CHAIN_FAULTS[FLAC__METADATA_CHAIN_STATUS_READ_ERROR]);
    if (!FLAC__metadata_chain_write_with_callbacks(chain.get(), true, &region, REGION_IO))
      return fail(ChainFault(chain.get(), 0));
    const auto readRegion = [&region](int64_t at, uint8_t* out, size_t n) {
      if (at < 0 || static_cast<size_t>(at) + n > region.bytes.size()) return false;
      std::memcpy(out, region.bytes.data() + at, n);
      return true;
    };
    if (static_cast<int64_t>(region.bytes.size()) != start ||
        AudioStart(readRegion, start) != start)
      return fail(REWRITE_FAULT);
    const int out = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) return fail(std::string("the file cannot be written: ") + std::strerror(errno));
    const bool written = pwrite(out, region.bytes.data(), region.bytes.size(), 0) ==
                             static_cast<ssize_t>(region.bytes.size()) &&
                         fsync(out) == 0;
    const int err = errno;
    close(out);
    if (!written) return fail(std::string("the file cannot be written: ") + std::strerror(err));
    return true;
  }

  // Larger than the padding: the whole file is written anew to a temporary file beside it, with
  // the file's mode and owner, checked (its audio the same bytes as the file's) and renamed over
  // the file.
  const std::string folder = file.substr(0, file.rfind('/') + 1);
  std::string temp = folder + ".plovex-edit-XXXXXX";
  const int tempFd = mkstemp(temp.data());
  if (tempFd < 0) return fail(std::string("the folder cannot be written: ") + std::strerror(errno));
  const std::unique_ptr<FILE, decltype(&std::fclose)> out(fdopen(tempFd, "w+b"), &std::fclose);
  auto discard = [&](std::string why) {
    unlink(temp.c_str());
    return fail(std::move(why));
  };
  if (!out) {
    close(tempFd);
    return discard("out of memory");
  }
  fchmod(tempFd, st.st_mode & 07777);
  if (fchown(tempFd, st.st_uid, st.st_gid) != 0) {
    // Only the owner's own files are edited by most users: the group may not be theirs to give.
  }
  std::rewind(in.get());
  errno = 0;
  if (!FLAC__metadata_chain_write_with_callbacks_and_tempfile(chain.get(), true, in.get(), FILE_IO,
                                                              out.get(), FILE_IO) ||
      std::fflush(out.get()) != 0)
    return discard(ChainFault(chain.get(), errno));
  struct stat written {};
  if (fstat(tempFd, &written) != 0)
    return discard(CHAIN_FAULTS[FLAC__METADATA_CHAIN_STATUS_READ_ERROR]);
  const auto readTemp = [tempFd](int64_t at, uint8_t* dst, size_t n) {
    return FileReadAt(tempFd, at, dst, n);
  };
  const int64_t newStart = AudioStart(readTemp, written.st_size);
  if (newStart < 0 || written.st_size - newStart != size - start ||
      !SameBytes(inFd, start, tempFd, newStart, size - start))
    return discard(REWRITE_FAULT);
  if (fsync(tempFd) != 0)
    return discard(std::string("the file cannot be written: ") + std::strerror(errno));
  if (rename(temp.c_str(), file.c_str()) != 0)
    return discard(std::string(CHAIN_FAULTS[FLAC__METADATA_CHAIN_STATUS_RENAME_ERROR]) + ": " +
                   std::strerror(errno));
  return true;
}

}  // namespace plovex
