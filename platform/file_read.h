// Reading a known number of bytes from an open file, whatever the system hands over per call.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace plovex {

// Reads up to n bytes into buf, from the file position (ReadUpTo) or from offset at (ReadUpToAt,
// which leaves the file position alone). Calls cut short by a signal are made again; the reading
// stops at the end of the file or at a read error. Returns the number of bytes read.
size_t ReadUpTo(int fd, void* buf, size_t n);
size_t ReadUpToAt(int fd, off_t at, void* buf, size_t n);

}  // namespace plovex
