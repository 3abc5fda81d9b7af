// The player's place on the desktop, per user and by the freedesktop.org conventions: file types
// (a desktop entry with the MIME types of ".mp3", ".mp2", ".flac", ".ogg", ".opus", ".m3u" and
// ".pls", our icons in the
// hicolor theme, and the player made their default in mimeapps.list), the applications menu (a
// menu folder with the player's entry) and a launcher in the desktop folder. Every file goes
// under the user's own XDG folders; running an action again writes the same files; deleting
// what it wrote undoes it. No window code here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plovex {

// The folders written into. Each is absolute, or empty when it cannot be named (then nothing
// that needs it is written).
struct XdgFolders {
  std::string home;
  std::string dataHome;    // $XDG_DATA_HOME, else ~/.local/share
  std::string configHome;  // $XDG_CONFIG_HOME, else ~/.config
  std::string desktop;     // $XDG_DESKTOP_DIR, else from user-dirs.dirs, else ~/Desktop
};
// The folders from the environment (relative values are ignored, as the XDG rules say).
XdgFolders XdgFoldersFromEnvironment();

// What the actions need from the program.
struct ShellIntegrationInput {
  std::string programPath;  // the player's own file (/proc/self/exe)
  std::string productName;  // "Plovex"
  std::string versionText;  // "1.72"
  int mpxIconIndex = 1;     // icon choices for MPx files and for playlists, 0..12
  int playlistIconIndex = 2;
  bool addOnly = false;  // the file-type command adds to the playlist ("/ADD")
  // The PNG bytes of an icon by its number in the icon choice table (102, 131, ...); empty when
  // there is none.
  std::function<std::string(int iconResource)> iconPng;
  // Runs a program with arguments (no shell) and waits for it; returns its exit code, or -1
  // when it could not run. Empty: nothing is run (tests that check only the files).
  std::function<int(const std::vector<std::string>& argv)> runTool;
};

// The MIME types made ours, by file type: MPx files first, then the playlists.
inline constexpr const char* MPX_MIME_TYPES[] = {
    "audio/mpeg", "audio/mp2",          "audio/flac",      "audio/x-flac",
    "audio/ogg",  "audio/x-vorbis+ogg", "audio/x-opus+ogg"};
inline constexpr const char* PLAYLIST_MIME_TYPES[] = {"audio/x-mpegurl", "audio/x-scpls"};

// The files the actions write, relative to their folder, for the README and the tests.
inline constexpr const char* OPEN_ENTRY_NAME = "plovex-open.desktop";  // file types
inline constexpr const char* MENU_ENTRY_NAME = "plovex.desktop";       // menu and desktop

// The text shown after the file types were registered (caption "Notice").
inline constexpr const char* REGISTERED_NOTICE =
    "Plovex has registered the appropriate\nfiletypes. You may now double-click a\nmp2, mp3, flac, "
    "ogg or opus in the file\nmanager, or a m3u or pls playlist.";

// The Exec value of a desktop entry running `program` with `arguments` (field codes such as
// "%F" are passed as they are): the program and each other argument quoted only when it holds a
// space or a character the format reserves, '"', '`', '$' and '\' escaped inside the quotes, '%'
// doubled, then the string escapes of the file format applied.
std::string DesktopExecValue(std::string_view program, const std::vector<std::string>& arguments);
// A string value of a desktop entry: '\\', newlines, tabs and returns escaped.
std::string DesktopStringValue(std::string_view text);

// The text of mimeapps.list with `defaults` (MIME type, desktop file) set under
// [Default Applications]; every other line stays as it was, the section is added when missing.
std::string MimeAppsWithDefaults(std::string_view existing,
                                 const std::vector<std::pair<std::string, std::string>>& defaults);

// "&Register Filetypes Now": the desktop entry for opening files (hidden from the menu), our
// program and file-type icons in the hicolor theme, and the player as the default for the four
// types in $XDG_CONFIG_HOME/mimeapps.list; then update-desktop-database on the entries' folder
// when runTool is given. Fills *written with every file it wrote. 0, or -1 when the program's
// path is unusable or a file could not be written (the others are still written).
int RegisterFileTypes(const ShellIntegrationInput& in, const XdgFolders& folders,
                      std::vector<std::string>* written);
// "Add &Start Menu Items": the player's menu entry, a "Plovex" menu folder (a .directory file
// and a merged menu file) holding it, and the entries for "Readme.txt" and "WhatsNew.txt" beside
// the program when those files are there.
int AddStartMenuItems(const ShellIntegrationInput& in, const XdgFolders& folders,
                      std::vector<std::string>* written);
// "Add Desktop &Icon": a launcher for the player in the desktop folder (created when missing),
// executable as desktops ask, with the MPx icon.
int AddDesktopIcon(const ShellIntegrationInput& in, const XdgFolders& folders,
                   std::vector<std::string>* written);

// Runs argv[0] found through PATH with stdin, stdout and stderr on /dev/null, and waits;
// returns its exit code or -1. The default runTool of the player.
int RunToolQuietly(const std::vector<std::string>& argv);

}  // namespace plovex
