// Whole-file reading and replacing. A file is replaced by writing a temporary file beside it,
// flushing it to the disk and renaming it over the old one, so a crash or a full disk leaves either
// the old file or the new one, never half of either.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plovex {

// Returns 0 with the whole file in *data, or 1 when it cannot be opened or read. Files larger than
// maxBytes are refused with 1.
int ReadWholeFile(std::string_view path, std::string* data, size_t maxBytes = size_t(1) << 30);
// Returns 0, or 1 with errno set when any step failed (the old file is then untouched and no
// temporary is left).
// A new file gets mode 0666 less the umask; a replaced one keeps its mode.
int ReplaceFile(std::string_view path, std::string_view data);

// For tests: the next writes fail once this many bytes have been written in total (as a full
// disk does). Negative: no fault (the default).
void SetReplaceFileFault(long failAfterBytes);

}  // namespace plovex
