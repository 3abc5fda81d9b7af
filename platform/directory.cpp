/*
 * Answers questions about files and directories through POSIX and Linux calls. Path lookups go
 * through stat, so symbolic links are judged by their target. Failures come back as a return
 * value, with 1, false or PATH_MISSING depending on the function.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/paths.h"

namespace plovex {

// Returns 1 with items left empty when the directory cannot be opened. An empty name means the
// current directory.
int ListDirectory(std::string_view directory, std::vector<DirectoryItem>* items) {
  items->clear();
  const std::string dir(directory.empty() ? std::string_view(".") : directory);
  DIR* d = opendir(dir.c_str());
  if (!d) return 1;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    DirectoryItem item;
    item.name = std::string(name);
    PathKind kind;
    if (e->d_type == DT_REG) {
      kind = PATH_FILE;
    } else if (e->d_type == DT_DIR) {
      kind = PATH_DIRECTORY;
    } else {
      kind = GetPathKind(JoinPath(dir, name));  // links and file systems that do not say
    }
    // A dangling link or a device leaves both flags false but is still listed.
    item.isDirectory = kind == PATH_DIRECTORY;
    item.isFile = kind == PATH_FILE;
    items->push_back(std::move(item));
  }
  closedir(d);
  std::sort(items->begin(), items->end(), [](const DirectoryItem& a, const DirectoryItem& b) {
    const int c = CompareNoCase(a.name, b.name);
    // Names equal but for case fall back to a byte comparison, so "A" comes before "a" whatever
    // order readdir gave.
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return 0;
}

PathKind GetPathKind(std::string_view path) {
  struct stat st;
  if (stat(std::string(path).c_str(), &st) != 0) return PATH_MISSING;
  if (S_ISDIR(st.st_mode)) return PATH_DIRECTORY;
  if (S_ISREG(st.st_mode)) return PATH_FILE;
  return PATH_OTHER;
}

bool IsPseudoFileSystem(std::string_view directory) {
  // The magic numbers of <linux/magic.h>.
  static constexpr unsigned long PSEUDO[] = {
      0x9fa0,      // proc
      0x62656572,  // sysfs
      0x27e0eb,    // cgroup
      0x63677270,  // cgroup2
      0x64626720,  // debugfs
      0x74726163,  // tracefs
      0x73636673,  // securityfs
      0xcafe4a11,  // bpf
      0x6165676c,  // pstore
      0x62656570,  // configfs
      0x65735543,  // fusectl
      0xf97cff8c,  // selinuxfs
      0xde5e81e4,  // efivarfs
      0x1cd1,      // devpts
      0x42494e4d,  // binfmt_misc
      0x6e736673,  // nsfs
  };
  struct statfs fs {};
  // A path that cannot be queried counts as an ordinary file system.
  if (statfs(std::string(directory).c_str(), &fs) != 0) return false;
  // Drops any sign extension of f_type, which would keep values with the top bit set, such as
  // 0xf97cff8c, from matching.
  const auto type = static_cast<unsigned long>(fs.f_type) & 0xffffffffUL;
  for (const unsigned long magic : PSEUDO) {
    if (type == magic) return true;
  }
  return false;
}

// Device and inode together identify a file, so two paths to the same file give equal pairs. The
// outputs are left alone on failure.
bool GetFileIdentity(std::string_view path, uint64_t* device, uint64_t* inode) {
  struct stat st;
  if (stat(std::string(path).c_str(), &st) != 0) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool IsWritableDirectory(std::string_view directory) {
  const std::string dir(directory.empty() ? std::string_view(".") : directory);
  // Creating entries in a directory needs search permission as well as write permission.
  return GetPathKind(dir) == PATH_DIRECTORY && access(dir.c_str(), W_OK | X_OK) == 0;
}

// Creates each prefix in turn: for /a/b first /a, then /a/b. New directories are open to their
// owner only, and those already made stay if a later one fails.
int MakeDirectories(std::string_view directory) {
  const std::string dir = AbsolutePath(directory);
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    const std::string part = dir.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return 1;
  }
  // EEXIST is also reported when a plain file has the name, so the final path is checked to be a
  // directory.
  return GetPathKind(dir) == PATH_DIRECTORY ? 0 : 1;
}

}  // namespace plovex
