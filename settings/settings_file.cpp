// Reading and writing the configuration file, and where the program's files live.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/atomic_file.h"
#include "platform/directory.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "settings/settings.h"

namespace plovex {

namespace {

// $XDG_CONFIG_HOME/plovex, or ~/.config/plovex; "" when neither can be named.
std::string UserConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path counts; an empty or relative value falls through to HOME.
  if (xdg && xdg[0] == '/') return JoinPath(xdg, "plovex");
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return JoinPath(JoinPath(home, ".config"), "plovex");
  return {};
}

// The first bytes of the file (at most the size of a whole configuration file); false when it
// cannot be opened.
bool ReadConfigHead(const std::string& path, std::string* image) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  image->assign(SETTINGS_FILE_SIZE, '\0');
  const size_t got = ReadUpTo(fd, image->data(), SETTINGS_FILE_SIZE);  // errors end the file
  close(fd);
  // Cutting to the bytes actually read lets ReadSettingsImage see a short file as short. The zeros
  // of the buffer would otherwise overwrite the defaults of the fields it lacks.
  image->resize(got);
  return true;
}

bool UnderSystemPrefix(std::string_view path) {
  // The closing slash keeps a folder such as "/optical" from matching.
  for (std::string_view prefix : {"/usr/", "/opt/"})
    if (path.substr(0, prefix.size()) == prefix) return true;
  return false;
}

}  // namespace

std::string ProgramFile() {
  std::string buf(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink adds no terminator and cuts a long path without an error, so a completely filled
  // buffer may hold only part of the path and counts as failure.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

bool ProgramIsPortable(std::string_view programPath) {
  if (programPath.empty() || UnderSystemPrefix(programPath)) return false;
  const std::string dir(DirectoryPart(AbsolutePath(programPath)));
  if (!IsWritableDirectory(dir)) return false;
  // The build cache must be a regular file, while for the other two anything of that name is
  // enough. The "cf" here has to match the suffix in SettingsFileNamesFor.
  return GetPathKind(JoinPath(dir, "CMakeCache.txt")) == PATH_FILE ||
         GetPathKind(JoinPath(dir, PORTABLE_MARKER)) != PATH_MISSING ||
         GetPathKind(SettingsBaseName(programPath) + "cf") != PATH_MISSING;
}

std::string SettingsBaseFor(std::string_view programPath, bool portable) {
  std::string base = SettingsBaseName(programPath);
  if (!portable) {
    const std::string dir = UserConfigDirectory();
    // If the user's folder cannot be named or created, the base stays beside the program even for
    // an installed copy.
    if (!dir.empty() && MakeDirectories(dir) == 0) base = JoinPath(dir, FileNamePart(base));
  }
  return base;
}

const SettingsFileNames& SettingsBuildFileNames() {
  const std::string program = ProgramFile();
  settingsFiles = SettingsFileNamesFor(SettingsBaseFor(program, ProgramIsPortable(program)));
  return settingsFiles;
}

int SettingsLoad() {
  if (settingsFiles.config.empty()) SettingsBuildFileNames();
  std::string image;
  // Any failure to open the file, not just its absence, is reported as a first run, and the record
  // keeps its values.
  if (!ReadConfigHead(settingsFiles.config, &image)) return SETTINGS_FIRST_RUN;
  if (!ReadSettingsImage(settings, image)) {
    unlink(settingsFiles.config.c_str());
    return SETTINGS_FOREIGN_FILE;
  }
  return SETTINGS_LOADED;
}

int SettingsSave() {
  if (settingsFiles.config.empty()) SettingsBuildFileNames();
  // This must precede WriteSettingsImage, which copies the record. A path too long for the field
  // is saved as empty.
  SetSettingsText(settings.currentDirectory, CurrentDirectory());
  return ReplaceFile(settingsFiles.config, WriteSettingsImage(settings)) == 0 ? 0 : 1;
}

}  // namespace plovex
