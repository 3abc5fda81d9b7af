/*
 * Reads whole files up to a size limit and replaces files through a temporary sibling. ReplaceFile
 * is the one-piece case of ReplaceFilePieces, which gives the temporary its mode, sends each piece
 * through WriteAll, then syncs, closes and renames. A failure after the temporary exists leads to
 * one exit that removes it.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/file_read.h"
#include "platform/paths.h"

namespace plovex {

namespace {

// Bytes WriteAll may still write before it fails; negative means no fault. The remainder is stored
// back, so the limit spans pieces: with 5, pieces of 3 and 4 bytes write 3, then 2, then fail with
// ENOSPC.
std::atomic<long> faultAfterBytes{-1};

// Writes all of data, honouring the test fault. Returns false on any failure.
bool WriteAll(int fd, std::string_view data) {
  long budget = faultAfterBytes.load();
  size_t done = 0;
  while (done < data.size()) {
    size_t want = data.size() - done;
    if (budget >= 0) {
      if (budget == 0) {
        errno = ENOSPC;
        return false;
      }
      if (want > static_cast<size_t>(budget)) want = static_cast<size_t>(budget);
    }
    const ssize_t n = write(fd, data.data() + done, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
    if (budget >= 0) {
      budget -= n;
      faultAfterBytes.store(budget);
    }
  }
  return true;
}

}  // namespace

void SetReplaceFileFault(long failAfterBytes) {
  faultAfterBytes.store(failAfterBytes);
}

int ReadWholeFile(std::string_view path, std::string* data, size_t maxBytes) {
  const int fd = OpenRegularFile(std::string(path));
  if (fd < 0) return 1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return 1;
  }
  std::string out;
  // The reported size only refuses early and reserves memory. The file may grow meanwhile, so the
  // loop checks the limit again for each chunk.
  if (st.st_size > 0) {
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
      close(fd);
      return 1;
    }
    out.reserve(static_cast<size_t>(st.st_size));
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return 1;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      close(fd);
      return 1;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  *data = std::move(out);
  return 0;
}

int ReplaceFile(std::string_view path, std::string_view data) {
  return ReplaceFilePieces(path, {FilePiece{data}});
}

int ReplaceFilePieces(std::string_view path, const std::vector<FilePiece>& pieces) {
  std::string target(path);
  // Replace what a symbolic link points to, not the link.
  if (char* real = realpath(target.c_str(), nullptr)) {
    // realpath fails for a file that does not exist yet, and the path is then used as given.
    target = real;
    free(real);
  }
  std::string dir(DirectoryPart(target));
  if (dir.empty()) dir = ".";
  // Same directory as the target, because rename cannot cross file systems.
  std::string tmpl = target + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return 1;
  mode_t mode;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    // Keep the owner and group where we may (root, or a group of ours); else the file is ours.
    if (fchown(fd, st.st_uid, st.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    }
  } else {
    // The umask can only be read by setting it, so it is put back at once; 022 gives mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // Must follow fchown, which can clear the set-user-ID and set-group-ID bits.
  fchmod(fd, mode);  // a mode we cannot set is no reason to lose the save
  bool ok = true;
  std::vector<char> buffer;
  for (const FilePiece& piece : pieces) {
    if (!ok) break;
    if (piece.make) {
      std::string text;
      // Text appended by the call that returns false is not written.
      while (ok && piece.make(&text)) {
        ok = WriteAll(fd, text);
        text.clear();
      }
      continue;
    }
    if (piece.fd < 0) {
      ok = WriteAll(fd, piece.bytes);
      continue;
    }
    if (buffer.empty()) buffer.resize(size_t{1} << 20);
    for (int64_t done = 0; ok && done < piece.length;) {
      const size_t want =
          static_cast<size_t>(std::min<int64_t>(piece.length - done, buffer.size()));
      const size_t got = ReadUpToAt(piece.fd, piece.from + done, buffer.data(), want);
      if (got != want) {
        // A short read need not set errno, so the caller gets EIO.
        errno = EIO;
        ok = false;
        break;
      }
      ok = WriteAll(fd, std::string_view(buffer.data(), got));
      done += static_cast<int64_t>(got);
    }
  }
  // Synced before the rename, or a crash could leave the new name on incomplete data.
  ok = ok && fsync(fd) == 0;
  // close comes first in the expression so that it runs after a failure too.
  ok = (close(fd) == 0) && ok;
  if (ok && rename(name.data(), target.c_str()) == 0) {
    // Make the rename itself durable.
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
    return 0;
  }
  // Saved because unlink may overwrite it.
  const int why = errno;  // what the caller reports
  unlink(name.data());
  errno = why;
  return 1;
}

}  // namespace plovex
