// Opening names that come from outside, and reading a known number of bytes from an open file,
// whatever the system hands over per call.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace plovex {

// Opens a name that came from outside (a track, a playlist, the configuration file, a WAV file to
// write) as a regular file, never waiting: a FIFO, a device or a socket is refused (-1 with errno
// EINVAL) instead of blocking the caller until a writer comes or reading it for ever; a directory
// gives EISDIR. `flags` are those of open(2) (O_CLOEXEC is added); O_CREAT takes `mode`. The
// descriptor returned blocks as usual.
int OpenRegularFile(const std::string& path, int flags = O_RDONLY, mode_t mode = 0644);
// The size in bytes of a file open as a regular file, or -1 when it cannot be told.
int64_t OpenFileSize(int fd);
// A read-only view of the first `length` bytes of an open file (it stays valid after the
// descriptor is closed, until UnmapFileView); null when it cannot be made.
const uint8_t* MapFileView(int fd, size_t length);
void UnmapFileView(const uint8_t* view, size_t length);
// Cuts an open file (or lengthens it with zeros) to `length` bytes; 0, or -1.
int TruncateFile(int fd, int64_t length);
// The reason for an OpenRegularFile failure, as a user reads it ("not a regular file" for a FIFO,
// a device or a socket).
std::string OpenFailureText(int error);

// Reads up to n bytes into buf, from the file position (ReadUpTo) or from offset at (ReadUpToAt,
// which leaves the file position alone). Calls cut short by a signal are made again; the reading
// stops at the end of the file or at a read error. Returns the number of bytes read.
size_t ReadUpTo(int fd, void* buf, size_t n);
size_t ReadUpToAt(int fd, off_t at, void* buf, size_t n);

}  // namespace plovex
