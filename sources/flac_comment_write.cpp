#include "sources/flac_comment_write.h"

#include <FLAC/metadata.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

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
  const Chain chain(FLAC__metadata_chain_new(), &FLAC__metadata_chain_delete);
  if (!chain) return fail("out of memory");
  errno = 0;
  if (!FLAC__metadata_chain_read(chain.get(), file.c_str()))
    return fail(ChainFault(chain.get(), errno));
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
  errno = 0;
  // The file's stats are kept so that a rewritten file keeps its mode and owner; the time of the
  // change is then set.
  if (!FLAC__metadata_chain_write(chain.get(), true, true))
    return fail(ChainFault(chain.get(), errno));
  utimes(file.c_str(), nullptr);
  return true;
}

}  // namespace plovex
