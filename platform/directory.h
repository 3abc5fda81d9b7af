// Directory listing, sorted so that results repeat: names without regard to case, ties by bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plovex {

struct DirectoryItem {
  std::string name;          // without the directory
  bool isDirectory = false;  // after following symbolic links
  bool isFile = false;       // a regular file, after following symbolic links
};

// Lists a directory without "." and "..". Returns 0, or 1 when it cannot be read.
int ListDirectory(std::string_view directory, std::vector<DirectoryItem>* items);

enum PathKind { PATH_MISSING = 0, PATH_FILE = 1, PATH_DIRECTORY = 2, PATH_OTHER = 3 };
// What a name is, following symbolic links.
PathKind GetPathKind(std::string_view path);
// The device and inode of a directory, for loop checks; false when it cannot be read.
bool GetFileIdentity(std::string_view path, uint64_t* device, uint64_t* inode);
// True for a directory on one of the kernel's own file systems (proc, sysfs, cgroups, debugfs and
// the like), which hold no user files and may be endless.
bool IsPseudoFileSystem(std::string_view directory);
// True when this user may create files in the directory.
bool IsWritableDirectory(std::string_view directory);
// Creates a directory and its missing parents (mode 0700 for new ones). Returns 0, or 1.
int MakeDirectories(std::string_view directory);

}  // namespace plovex
