/*
 * Wraps the POSIX calls for opening, measuring, mapping, cutting and reading files by descriptor.
 * No state is shared beyond the descriptor, which the caller owns and closes. A failed open leaves
 * its reason in errno, for OpenFailureText to put into words. A mapped view must be released with
 * the length it was made with.
 */
#include "platform/file_read.h"

#include <sys/mman.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plovex {

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  // O_NONBLOCK makes the open of a FIFO return at once (or fail for writing with no reader).
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st {};
  // Checked on the open descriptor, so the name cannot come to mean another file between test and
  // use.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    // Set after close, which may change errno itself.
    errno = why;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int64_t OpenFileSize(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

const uint8_t* MapFileView(int fd, size_t length) {
  // mmap refuses a zero length, so an empty view gives null just as a failure does.
  if (length == 0) return nullptr;
  void* view = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  return view == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(view);
}

void UnmapFileView(const uint8_t* view, size_t length) {
  if (view != nullptr) munmap(const_cast<uint8_t*>(view), length);
}

int TruncateFile(int fd, int64_t length) {
  return ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : -1;
}

std::string OpenFailureText(int error) {
  return error == EINVAL ? "not a regular file" : std::strerror(error);
}

size_t ReadUpTo(int fd, void* buf, size_t n) {
  char* out = static_cast<char*>(buf);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

size_t ReadUpToAt(int fd, off_t at, void* buf, size_t n) {
  char* out = static_cast<char*>(buf);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, out + got, n - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    // An error ends the loop as the end of the file does; a short count does not tell which.
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

}  // namespace plovex
