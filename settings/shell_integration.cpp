/*
 * Builds the desktop entries, icons, menu files and default-application settings that place the
 * player on a user's desktop. XdgFoldersFromEnvironment supplies the target folders, and each of
 * the three actions takes them together with the program's data and can run without the others. An
 * action composes its texts in memory, escapes them through the two Desktop value functions, and
 * hands them to WriteFile, which makes the folder, replaces the file and records its path. A
 * failed write turns the result into -1 while the remaining files are still tried; an unusable
 * program path or an unnamed folder ends the action before it writes.
 */
#include "settings/shell_integration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "settings/preferences_fields.h"

// Handed to posix_spawnp, so a tool runs with the player's own environment.
extern char** environ;

namespace plovex {

namespace {

// Icon names carry no extension: desktop entries refer to an icon by its theme name, and WriteIcon
// adds ".png" for the file.
constexpr const char* PROGRAM_ICON = "plovex";
constexpr const char* MPX_ICON = "plovex-mpx";
constexpr const char* PLAYLIST_ICON = "plovex-playlist";
constexpr const char* ICON_SIZE_FOLDER = "icons/hicolor/32x32";
// The menu text in AddStartMenuItems repeats this name literally in its Directory element, so the
// two must change together.
constexpr const char* MENU_DIRECTORY_NAME = "plovex.directory";
constexpr const char* MENU_FILE_NAME = "plovex.menu";
constexpr const char* INFO_TIP = "Plovex - MPEG Audio Player";
constexpr int PROGRAM_ICON_RESOURCE = 102;

// An unset variable and a relative value both come back empty, so callers need one test before
// their fallback. With XDG_DATA_HOME=share the result is empty and ~/.local/share is used.
std::string EnvironmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// XDG_DESKTOP_DIR="$HOME/Desktop" from user-dirs.dirs: a value starting with $HOME/ or '/'.
std::string DesktopFromUserDirs(const std::string& configHome, const std::string& home) {
  std::string text;
  // An unreadable file counts the same as one without the key: the caller goes on to ~/Desktop.
  if (configHome.empty() || ReadWholeFile(JoinPath(configHome, "user-dirs.dirs"), &text, 1 << 16))
    return {};
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    // Moved past the newline before the tests below, since a continue would otherwise read the
    // same line forever.
    pos = end + 1;
    constexpr std::string_view KEY = "XDG_DESKTOP_DIR=\"";
    // The key includes the opening quote, so commented, indented or unquoted lines do not match.
    if (line.substr(0, KEY.size()) != KEY) continue;
    std::string_view value = line.substr(KEY.size());
    const std::size_t quote = value.find('"');
    if (quote == std::string_view::npos) continue;
    value = value.substr(0, quote);
    // Six characters are the length of "$HOME/": "$HOME/Bureau" with home /home/u gives
    // /home/u/Bureau. A value of another form is passed over and the search continues with the
    // next line.
    if (value.substr(0, 6) == "$HOME/" && !home.empty()) return JoinPath(home, value.substr(6));
    if (!value.empty() && value[0] == '/') return std::string(value);
  }
  return {};
}

// An empty argument must be quoted or it would vanish from the line. '%' is not in the set because
// ExecArgument doubles it with or without quotes.
bool NeedsQuoting(std::string_view argument) {
  if (argument.empty()) return true;
  return argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string_view::npos;
}

// One argument of an Exec line before the string escapes.
std::string ExecArgument(std::string_view argument, bool quote) {
  std::string out;
  if (quote) out += '"';
  for (char c : argument) {
    // These four characters are also in NeedsQuoting's set, so an argument holding one arrives
    // here with quote set. a$b becomes "a\$b", and DesktopStringValue later doubles that backslash
    // for the file.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    // A single '%' would start a field code, so 100% is written as 100%%.
    if (c == '%') out += '%';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// "%F" is a field code; "%%" is not, as it stands for a literal percent sign.
bool IsFieldCode(std::string_view argument) {
  return argument.size() == 2 && argument[0] == '%' && argument[1] != '%';
}

std::string IconFolder(const XdgFolders& f, const char* context) {
  return JoinPath(JoinPath(f.dataHome, ICON_SIZE_FOLDER), context);
}

// The slash would act as a folder separator in the icon's path: audio/x-flac becomes audio-x-flac,
// the form icon themes use for MIME types.
std::string MimeIconName(std::string_view mimeType) {
  std::string name(mimeType);
  for (char& c : name)
    if (c == '/') c = '-';
  return name;
}

// Writes one file, creating its folder; records it. Returns 0 or -1.
int WriteFile(const std::string& path, std::string_view data, std::vector<std::string>* written,
              bool executable = false) {
  if (MakeDirectories(DirectoryPart(path)) != 0) return -1;
  if (ReplaceFile(path, data) != 0) return -1;
  // The mode is set once the new file stands at the path; the outcome of chmod does not enter the
  // return value.
  if (executable) chmod(path.c_str(), 0755);
  // Recorded only after the replacement succeeded, so the list never names a file that failed. A
  // null list is allowed.
  if (written) written->push_back(path);
  return 0;
}

// Without an iconPng function, or when it returns no bytes, this gives -1 before any folder is
// made.
int WriteIcon(const ShellIntegrationInput& in, const XdgFolders& f, const char* context,
              const std::string& name, int resource, std::vector<std::string>* written) {
  const std::string png = in.iconPng ? in.iconPng(resource) : std::string();
  if (png.empty()) return -1;
  return WriteFile(JoinPath(IconFolder(f, context), name + ".png"), png, written);
}

// The program's path as a desktop entry can hold it: absolute UTF-8.
bool UsableProgram(const ShellIntegrationInput& in) {
  return !in.programPath.empty() && in.programPath[0] == '/' && IsValidUtf8(in.programPath);
}

// Collects one entry's text, starting with the group header that must precede the keys. Add does
// no escaping, so free text has to pass through DesktopStringValue or DesktopExecValue first.
struct EntryText {
  std::string text = "[Desktop Entry]\n";
  void Add(std::string_view key, std::string_view value) {
    text.append(key).append("=").append(value).append("\n");
  }
};

// Shared by the applications menu and the desktop launcher. Exec gets no arguments, so both start
// the player without files.
std::string MenuEntryText(const ShellIntegrationInput& in, std::string_view comment,
                          std::string_view icon) {
  EntryText e;
  e.Add("Type", "Application");
  e.Add("Version", "1.0");
  e.Add("Name", DesktopStringValue(in.productName));
  e.Add("GenericName", "Audio Player");
  e.Add("Comment", DesktopStringValue(comment));
  e.Add("Exec", DesktopExecValue(in.programPath, {}));
  e.Add("Icon", icon);
  e.Add("Terminal", "false");
  e.Add("Categories", "AudioVideo;Audio;Player;");
  return e.text;
}

// The same two arrays also drive the icons and the defaults in RegisterFileTypes, so a type added
// to an array reaches all three. Each item ends with ';', as lists in desktop entries do.
std::string MimeTypeList() {
  std::string list;
  for (const char* t : MPX_MIME_TYPES) list.append(t).append(";");
  for (const char* t : PLAYLIST_MIME_TYPES) list.append(t).append(";");
  return list;
}

}  // namespace

// The order matters: home feeds the fallbacks, and configHome must be settled before the desktop
// folder because user-dirs.dirs is looked up there. If neither HOME nor the XDG variables hold an
// absolute path, all four stay empty and the actions return -1.
XdgFolders XdgFoldersFromEnvironment() {
  XdgFolders f;
  f.home = EnvironmentPath("HOME");
  f.dataHome = EnvironmentPath("XDG_DATA_HOME");
  if (f.dataHome.empty() && !f.home.empty()) f.dataHome = JoinPath(f.home, ".local/share");
  f.configHome = EnvironmentPath("XDG_CONFIG_HOME");
  if (f.configHome.empty() && !f.home.empty()) f.configHome = JoinPath(f.home, ".config");
  f.desktop = EnvironmentPath("XDG_DESKTOP_DIR");
  if (f.desktop.empty()) f.desktop = DesktopFromUserDirs(f.configHome, f.home);
  if (f.desktop.empty() && !f.home.empty()) f.desktop = JoinPath(f.home, "Desktop");
  return f;
}

std::string DesktopExecValue(std::string_view program, const std::vector<std::string>& arguments) {
  // Quoted only where the format asks for it: the openers of some desktops (xdg-open's own
  // reading of the entry among them) take the first word of the line as the program, quotes and
  // all.
  std::string line = ExecArgument(program, NeedsQuoting(program));
  for (const std::string& a : arguments) {
    line += ' ';
    // A field code must skip ExecArgument, which would turn "%F" into the literal text "%%F".
    line += IsFieldCode(a) ? a : ExecArgument(a, NeedsQuoting(a));
  }
  // The string escapes come last and cover the whole line, since a reader undoes them before it
  // looks at the quoting. One backslash in a path is thus doubled twice and stands as four in the
  // file.
  return DesktopStringValue(line);
}

// One pass over the input, so the backslashes it adds are not escaped again.
std::string DesktopStringValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string MimeAppsWithDefaults(std::string_view existing,
                                 const std::vector<std::pair<std::string, std::string>>& defaults) {
  // Splits the text into lines, rebuilds the lines of this section in a separate list, then joins
  // everything. Applying it again to its own result with the same defaults changes nothing.
  constexpr std::string_view SECTION = "[Default Applications]";
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // A last line without a newline is kept, and a final newline does not produce an extra empty
  // line.
  while (pos < existing.size()) {
    std::size_t end = existing.find('\n', pos);
    if (end == std::string_view::npos) end = existing.size();
    lines.emplace_back(existing.substr(pos, end - pos));
    pos = end + 1;
  }
  // Blanks before '=' are dropped, so "audio/mpeg =a.desktop" still matches audio/mpeg. A line
  // without '=' has an empty key and is copied unchanged.
  auto keyOf = [](const std::string& line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return std::string();
    std::size_t end = eq;
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return line.substr(0, end);
  };
  // The section's lines: from its header to the next header.
  std::size_t begin = lines.size(), stop = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == SECTION) {
      begin = i + 1;
      stop = lines.size();
      for (std::size_t j = begin; j < lines.size(); ++j) {
        if (!lines[j].empty() && lines[j][0] == '[') {
          stop = j;
          break;
        }
      }
      break;
    }
  }
  std::vector<std::string> ours;
  for (const auto& [type, entry] : defaults) ours.push_back(type + "=" + entry);
  if (begin == lines.size()) {
    // A blank line separates the new section from earlier text, unless there is none or it already
    // ends with one.
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.emplace_back(SECTION);
    lines.insert(lines.end(), ours.begin(), ours.end());
  } else {
    std::vector<std::string> section;
    // Marks the defaults already written. The first line with a matching key takes our value in
    // place; later lines with that key are dropped, so two audio/mpeg lines become one.
    std::vector<bool> placed(defaults.size(), false);
    for (std::size_t i = begin; i < stop; ++i) {
      const std::string key = keyOf(lines[i]);
      bool replaced = false;
      for (std::size_t d = 0; d < defaults.size(); ++d) {
        if (!key.empty() && key == defaults[d].first) {
          if (!placed[d]) section.push_back(ours[d]);
          placed[d] = replaced = true;
        }
      }
      if (!replaced) section.push_back(lines[i]);
    }
    // New keys go after the section's last key, before the blank lines that end it.
    std::size_t at = section.size();
    while (at > 0 && section[at - 1].empty()) --at;
    std::vector<std::string> added;
    for (std::size_t d = 0; d < defaults.size(); ++d)
      if (!placed[d]) added.push_back(ours[d]);
    section.insert(section.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    // The erase comes first, while begin and stop still bound the old lines; begin stays right
    // afterwards because it lies before the removed range.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                lines.begin() + static_cast<std::ptrdiff_t>(stop));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(begin), section.begin(),
                 section.end());
  }
  std::string out;
  for (const std::string& l : lines) out.append(l).append("\n");
  return out;
}

int RegisterFileTypes(const ShellIntegrationInput& in, const XdgFolders& f,
                      std::vector<std::string>* written) {
  // Both folders are checked up front, as the entry and icons go under dataHome and mimeapps.list
  // under configHome.
  if (!UsableProgram(in) || f.dataHome.empty() || f.configHome.empty()) return -1;
  int result = 0;
  // With addOnly and a plain path the line reads /opt/plovex /ADD %F; %F lets the desktop pass
  // several files to one start.
  std::vector<std::string> arguments;
  if (in.addOnly) arguments.push_back("/ADD");
  arguments.push_back("%F");
  EntryText e;
  e.Add("Type", "Application");
  e.Add("Version", "1.0");
  e.Add("Name", DesktopStringValue(in.productName));
  e.Add("GenericName", "Audio Player");
  e.Add("Comment", INFO_TIP);
  e.Add("Exec", DesktopExecValue(in.programPath, arguments));
  e.Add("Icon", PROGRAM_ICON);
  e.Add("Terminal", "false");
  // Keeps this entry out of menus while it can still open files; AddStartMenuItems writes the
  // visible one.
  e.Add("NoDisplay", "true");
  e.Add("MimeType", MimeTypeList());
  const std::string applications = JoinPath(f.dataHome, "applications");
  if (WriteFile(JoinPath(applications, OPEN_ENTRY_NAME), e.text, written) != 0) result = -1;

  const int mpxIcon = IconResourceForIndex(in.mpxIconIndex);
  const int playlistIcon = IconResourceForIndex(in.playlistIconIndex);
  if (WriteIcon(in, f, "apps", PROGRAM_ICON, PROGRAM_ICON_RESOURCE, written) != 0) result = -1;
  if (WriteIcon(in, f, "apps", MPX_ICON, mpxIcon, written) != 0) result = -1;
  if (WriteIcon(in, f, "apps", PLAYLIST_ICON, playlistIcon, written) != 0) result = -1;
  // File managers look an icon up by its type's name, so the same picture is stored once for each
  // MIME type.
  for (const char* t : MPX_MIME_TYPES)
    if (WriteIcon(in, f, "mimetypes", MimeIconName(t), mpxIcon, written) != 0) result = -1;
  for (const char* t : PLAYLIST_MIME_TYPES)
    if (WriteIcon(in, f, "mimetypes", MimeIconName(t), playlistIcon, written) != 0) result = -1;

  std::vector<std::pair<std::string, std::string>> defaults;
  for (const char* t : MPX_MIME_TYPES) defaults.emplace_back(t, OPEN_ENTRY_NAME);
  for (const char* t : PLAYLIST_MIME_TYPES) defaults.emplace_back(t, OPEN_ENTRY_NAME);
  const std::string mimeApps = JoinPath(f.configHome, "mimeapps.list");
  std::string existing;
  ReadWholeFile(mimeApps, &existing, 1 << 22);  // none yet: a new file
  if (WriteFile(mimeApps, MimeAppsWithDefaults(existing, defaults), written) != 0) result = -1;

  // The cache of which entry opens which type, where the tool is installed.
  if (in.runTool) in.runTool({"update-desktop-database", "-q", applications});
  // The tool's exit code is left out of the result: the files count, not the cache.
  return result;
}

int AddStartMenuItems(const ShellIntegrationInput& in, const XdgFolders& f,
                      std::vector<std::string>* written) {
  if (!UsableProgram(in) || f.dataHome.empty() || f.configHome.empty()) return -1;
  int result = 0;
  const std::string applications = JoinPath(f.dataHome, "applications");
  const std::string description = in.productName + " " + in.versionText;
  if (WriteFile(JoinPath(applications, MENU_ENTRY_NAME),
                MenuEntryText(in, description, PROGRAM_ICON), written) != 0)
    result = -1;
  if (WriteIcon(in, f, "apps", PROGRAM_ICON, PROGRAM_ICON_RESOURCE, written) != 0) result = -1;

  // The text files beside the program, opened with the desktop's viewer, when they are there.
  std::vector<std::string> items = {MENU_ENTRY_NAME};
  // UsableProgram has ensured an absolute path, so this folder does not depend on the working
  // directory.
  const std::string programDir(DirectoryPart(in.programPath));
  struct TextItem {
    const char* file;
    const char* entry;
  };
  constexpr TextItem TEXT_ITEMS[] = {{"Readme.txt", "plovex-readme.desktop"},
                                     {"WhatsNew.txt", "plovex-whatsnew.desktop"}};
  for (const TextItem& t : TEXT_ITEMS) {
    const std::string path = JoinPath(programDir, t.file);
    // A missing or unreadable text file is no failure; it gets no entry and no line in the menu.
    if (access(path.c_str(), R_OK) != 0) continue;
    EntryText e;
    e.Add("Type", "Application");
    e.Add("Version", "1.0");
    e.Add("Name", t.file);
    // The path is an argument of its own, so a folder with spaces is quoted: xdg-open "/opt/my
    // apps/Readme.txt".
    e.Add("Exec", DesktopExecValue("xdg-open", {path}));
    e.Add("Icon", "text-x-generic");
    e.Add("Terminal", "false");
    if (WriteFile(JoinPath(applications, t.entry), e.text, written) != 0) result = -1;
    items.push_back(t.entry);
  }

  EntryText folder;
  folder.Add("Type", "Directory");
  folder.Add("Version", "1.0");
  folder.Add("Name", DesktopStringValue(in.productName));
  folder.Add("Icon", PROGRAM_ICON);
  if (WriteFile(JoinPath(JoinPath(f.dataHome, "desktop-directories"), MENU_DIRECTORY_NAME),
                folder.text, written) != 0)
    result = -1;

  // The outer menu bears the name Applications so that the inner one merges into the desktop's
  // existing menu of that name.
  std::string menu =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
      "<Menu>\n"
      "  <Name>Applications</Name>\n"
      "  <Menu>\n"
      "    <Name>Plovex</Name>\n"
      "    <Directory>plovex.directory</Directory>\n"
      "    <Include>\n";
  // Inserted without XML escaping, which holds as long as the names are constants free of '&' and
  // '<'.
  for (const std::string& item : items) menu += "      <Filename>" + item + "</Filename>\n";
  menu +=
      "    </Include>\n"
      "  </Menu>\n"
      "</Menu>\n";
  if (WriteFile(JoinPath(JoinPath(f.configHome, "menus/applications-merged"), MENU_FILE_NAME), menu,
                written) != 0)
    result = -1;
  return result;
}

int AddDesktopIcon(const ShellIntegrationInput& in, const XdgFolders& f,
                   std::vector<std::string>* written) {
  // dataHome is needed as well as the desktop folder, because the launcher's icon goes into the
  // theme.
  if (!UsableProgram(in) || f.desktop.empty() || f.dataHome.empty()) return -1;
  int result = 0;
  // RegisterFileTypes writes this same icon file, so the latest action decides the picture.
  if (WriteIcon(in, f, "apps", MPX_ICON, IconResourceForIndex(in.mpxIconIndex), written) != 0)
    result = -1;
  if (WriteFile(JoinPath(f.desktop, MENU_ENTRY_NAME), MenuEntryText(in, INFO_TIP, MPX_ICON),
                written, true) != 0)
    result = -1;
  return result;
}

int RunToolQuietly(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The redirections take effect in the child only; the player's own descriptors stay as they are.
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::vector<char*> args;
  // The pointers refer to argv's strings, which outlive the spawn; the list must end with a null
  // pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait; it is repeated so that the child is still reaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A tool ended by a signal has no exit code and reports -1, like one that could not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace plovex
