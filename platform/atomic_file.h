// Whole-file reading and replacing. A file is replaced by writing a temporary file beside it,
// flushing it to the disk and renaming it over the old one, so a crash or a full disk leaves either
// the old file or the new one, never half of either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plovex {

// Returns 0 with the whole file in *data, or 1 when it cannot be opened or read. Files larger than
// maxBytes are refused with 1.
int ReadWholeFile(std::string_view path, std::string* data, size_t maxBytes = size_t(1) << 30);
// Returns 0, or 1 with errno set when any step failed (the old file is then untouched and no
// temporary is left).
// A new file gets mode 0666 less the umask; a replaced one keeps its mode.
int ReplaceFile(std::string_view path, std::string_view data);

// One piece of a file written by ReplaceFilePieces: the bytes held here, or (fd >= 0) `length`
// bytes of the open file fd from offset `from` (which may be the file being replaced), or (make
// set) the texts that make appends to its empty string, each written before the next call, until
// it returns false.
struct FilePiece {
  std::string_view bytes;
  int fd = -1;
  int64_t from = 0;
  int64_t length = 0;
  std::function<bool(std::string*)> make;
};
// ReplaceFile with the new file made of pieces, copied through a small buffer: a large file is
// rewritten without holding it in memory. The replaced file keeps its mode and, where the system
// lets us, its owner and group. A piece of a file that is shorter than said fails the whole.
int ReplaceFilePieces(std::string_view path, const std::vector<FilePiece>& pieces);

}  // namespace plovex
