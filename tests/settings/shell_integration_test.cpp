/*
 * Runs the functions that enter the player into a Linux desktop against a throwaway home folder
 * and compares the files they leave. An Input with stub icons goes in together with the XdgFolders
 * of a TempHome; Snapshot, ReadAll and Line then take the results apart. The text builders
 * DesktopExecValue and MimeAppsWithDefaults are tested on their own first, and later checks use
 * DesktopExecValue to state the command they expect. One test changes environment variables of the
 * process and restores them, and the last one runs the real desktop tools when they are installed.
 */
#include "settings/shell_integration.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace plovex {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a caller that needs the file has to check
// for an empty result.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  // Keys are paths relative to the root, such as home/.config/mimeapps.list. Folders are skipped,
  // so neither an empty folder nor a changed file mode shows when two snapshots are compared.
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadAll(e.path());
  return files;
}

// Owns a temporary tree and removes it on destruction, also when a failed ASSERT leaves the test
// early. Only home is created; the data, config and desktop folders are just named, so the code
// under test has to make them.
struct TempHome {
  fs::path root;
  XdgFolders folders;
  TempHome() {
    char tmpl[] = "/tmp/plovex-xdg-XXXXXX";
    root = mkdtemp(tmpl);
    folders.home = (root / "home").string();
    folders.dataHome = (root / "home/.local/share").string();
    folders.configHome = (root / "home/.config").string();
    folders.desktop = (root / "home/Desktop").string();
    fs::create_directories(root / "home");
  }
  ~TempHome() { fs::remove_all(root); }
};

ShellIntegrationInput Input(const std::string& program) {
  ShellIntegrationInput in;
  in.programPath = program;
  in.productName = "Plovex";
  in.versionText = "1.72";
  // The stub returns the icon's number as its content, so reading an installed file back tells
  // which icon was picked.
  in.iconPng = [](int id) { return "PNG" + std::to_string(id); };
  return in;
}

// Returns the value of the first line that starts with the key. The newline in the search keeps
// Name from matching inside GenericName, but a key on the very first line is not found. The text
// (none) separates a missing key from an empty value.
std::string Line(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "(none)";
  // Skips the newline, the key and the equals sign: for Exec found at 20 the value starts at 26.
  const std::size_t start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

// The program is quoted only where the format needs it: Debian's xdg-open takes the first word of
// the line as the program, quotes and all, and could not run a quoted plain path.
TEST(ShellIntegration, ExecLinesQuoteWhereNeededAndKeepFieldCodes) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* exec;
  };
  // The expected lines are raw strings, so each backslash is one the file holds. A dollar sign
  // becomes \$ by quoting and \\$ by the file's escaping, and a line break is written as the two
  // characters \n. A percent sign in the path is doubled because a single one would start a field
  // code, whereas the %F argument passes through unchanged.
  for (const Case& c : {
           Case{"/opt/p/plovex", {"%F"}, R"(/opt/p/plovex %F)"},
           Case{"/opt/p/plovex", {"/ADD", "%F"}, R"(/opt/p/plovex /ADD %F)"},
           Case{"/opt/p-1.2/plo_vex+", {"%F"}, R"(/opt/p-1.2/plo_vex+ %F)"},
           Case{"/home/a b/plovex", {}, R"("/home/a b/plovex")"},
           // Inside quotes $, `, " and \ are escaped, and the file's own escapes double \ again.
           Case{"/x/$HOME/`id`/\"q\"/b\\s/plovex",
                {},
                R"("/x/\\$HOME/\\`id\\`/\\"q\\"/b\\\\s/plovex")"},
           Case{"/x/100%/plovex", {"%F"}, R"(/x/100%%/plovex %F)"},
           Case{"/x/new\nline", {}, R"("/x/new\nline")"},
           Case{"xdg-open", {"/p/Read me.txt"}, R"(xdg-open "/p/Read me.txt")"},
       }) {
    EXPECT_EQ(DesktopExecValue(c.program, c.args), c.exec) << c.program;
  }
}

TEST(ShellIntegration, MimeAppsKeepsOtherLinesAndReplacesOurTypes) {
  const std::vector<std::pair<std::string, std::string>> ours = {{"audio/mpeg", "p.desktop"},
                                                                 {"audio/x-scpls", "p.desktop"}};
  struct Case {
    const char* before;
    const char* after;
  };
  // In the third case audio/mpeg is replaced where it stands, while audio/x-scpls, not listed
  // before, goes in ahead of the blank line, so it does not land in the next section.
  for (const Case& c : {
           Case{"", "[Default Applications]\naudio/mpeg=p.desktop\naudio/x-scpls=p.desktop\n"},
           Case{"[Added Associations]\nimage/png=eog.desktop\n",
                "[Added Associations]\nimage/png=eog.desktop\n\n[Default Applications]\n"
                "audio/mpeg=p.desktop\naudio/x-scpls=p.desktop\n"},
           Case{"[Default Applications]\ntext/plain=ed.desktop\naudio/mpeg=other.desktop\n\n"
                "[Removed Associations]\nx/y=z.desktop\n",
                "[Default Applications]\ntext/plain=ed.desktop\naudio/mpeg=p.desktop\n"
                "audio/x-scpls=p.desktop\n\n[Removed Associations]\nx/y=z.desktop\n"},
           // A type listed twice ends up once, where it stood first.
           Case{"[Default Applications]\naudio/mpeg = a.desktop\naudio/mpeg=b.desktop\n",
                "[Default Applications]\naudio/mpeg=p.desktop\naudio/x-scpls=p.desktop\n"},
       }) {
    EXPECT_EQ(MimeAppsWithDefaults(c.before, ours), c.after) << c.before;
    // Applying it again changes nothing.
    EXPECT_EQ(MimeAppsWithDefaults(MimeAppsWithDefaults(c.before, ours), ours), c.after);
  }
}

TEST(ShellIntegration, EachButtonWritesOnlyIntoTheUsersFoldersAndTwiceGivesTheSameFiles) {
  TempHome t;
  // The space in the folder name forces the quoted form of Exec.
  const fs::path program = t.root / "opt/my player/plovex";
  fs::create_directories(program.parent_path());
  std::ofstream(program.parent_path() / "Readme.txt") << "read me";
  fs::create_directories(t.folders.configHome);
  std::ofstream(fs::path(t.folders.configHome) / "mimeapps.list")
      << "[Default Applications]\nimage/png=eog.desktop\n";
  ShellIntegrationInput in = Input(program.string());
  in.mpxIconIndex = 5;
  in.addOnly = true;
  std::vector<std::vector<std::string>> ran;
  // Records each command and reports success without running it, so no desktop tools are needed
  // here.
  in.runTool = [&](const std::vector<std::string>& argv) {
    ran.push_back(argv);
    return 0;
  };

  using Action =
      int (*)(const ShellIntegrationInput&, const XdgFolders&, std::vector<std::string>*);
  std::map<std::string, std::string> after;
  // The actions share one home, so each snapshot also holds the files of the actions before it,
  // and after ends up with those of all three. The second run of each must report the same paths
  // and leave the whole tree, the program's folder included, byte for byte as it was.
  for (Action action : {RegisterFileTypes, AddStartMenuItems, AddDesktopIcon}) {
    std::vector<std::string> written;
    ASSERT_EQ(action(in, t.folders, &written), 0);
    ASSERT_FALSE(written.empty());
    for (const std::string& w : written)
      EXPECT_EQ(w.rfind((t.root / "home").string() + "/", 0), 0u) << w;
    const auto once = Snapshot(t.root);
    std::vector<std::string> again;
    ASSERT_EQ(action(in, t.folders, &again), 0);
    EXPECT_EQ(again, written);
    EXPECT_EQ(Snapshot(t.root), once);
    after = once;
  }
  // Nothing beside the program was touched but the readme we made.
  EXPECT_EQ(std::distance(fs::directory_iterator(program.parent_path()), {}), 1);

  // operator[] supplies an empty string for a file that was not written, so a missing file fails
  // the comparison; absence itself has to be tested with count.
  const std::string open = after["home/.local/share/applications/plovex-open.desktop"];
  EXPECT_EQ(Line(open, "Exec"), DesktopExecValue(program.string(), {"/ADD", "%F"}));
  EXPECT_EQ(Line(open, "MimeType"),
            "audio/mpeg;audio/mp2;audio/flac;audio/x-flac;audio/ogg;audio/x-vorbis+ogg;"
            "audio/x-opus+ogg;audio/x-mpegurl;audio/x-scpls;");
  EXPECT_EQ(Line(open, "NoDisplay"), "true");
  EXPECT_EQ(after["home/.config/mimeapps.list"],
            "[Default Applications]\nimage/png=eog.desktop\naudio/mpeg=plovex-open.desktop\n"
            "audio/mp2=plovex-open.desktop\naudio/flac=plovex-open.desktop\n"
            "audio/x-flac=plovex-open.desktop\naudio/ogg=plovex-open.desktop\n"
            "audio/x-vorbis+ogg=plovex-open.desktop\naudio/x-opus+ogg=plovex-open.desktop\n"
            "audio/x-mpegurl=plovex-open.desktop\n"
            "audio/x-scpls=plovex-open.desktop\n");
  // The chosen icons: MPx icon 5 is icon 167, the playlist default 2 is icon 162.
  const std::string icons = "home/.local/share/icons/hicolor/32x32/";
  EXPECT_EQ(after[icons + "apps/plovex.png"], "PNG102");
  EXPECT_EQ(after[icons + "apps/plovex-mpx.png"], "PNG167");
  EXPECT_EQ(after[icons + "mimetypes/audio-mpeg.png"], "PNG167");
  EXPECT_EQ(after[icons + "mimetypes/audio-x-scpls.png"], "PNG162");
  ASSERT_FALSE(ran.empty());
  EXPECT_EQ(ran[0], (std::vector<std::string>{"update-desktop-database", "-q",
                                              t.folders.dataHome + "/applications"}));

  const std::string menu = after["home/.local/share/applications/plovex.desktop"];
  EXPECT_EQ(Line(menu, "Exec"), DesktopExecValue(program.string(), {}));
  EXPECT_EQ(Line(menu, "Comment"), "Plovex 1.72");
  EXPECT_EQ(Line(after["home/.local/share/applications/plovex-readme.desktop"], "Exec"),
            DesktopExecValue("xdg-open", {(program.parent_path() / "Readme.txt").string()}));
  EXPECT_EQ(after.count("home/.local/share/applications/plovex-whatsnew.desktop"), 0u);
  const std::string merged = after["home/.config/menus/applications-merged/plovex.menu"];
  EXPECT_NE(merged.find("<Filename>plovex.desktop</Filename>"), std::string::npos);
  EXPECT_NE(merged.find("<Filename>plovex-readme.desktop</Filename>"), std::string::npos);
  EXPECT_NE(after["home/.local/share/desktop-directories/plovex.directory"].find("Type=Directory"),
            std::string::npos);

  const fs::path launcher = t.root / "home/Desktop/plovex.desktop";
  EXPECT_EQ(Line(after["home/Desktop/plovex.desktop"], "Icon"), "plovex-mpx");
  // Snapshot ignores modes, so the execute bit is looked up on the disk; some desktops refuse to
  // start a launcher without it.
  EXPECT_TRUE((fs::status(launcher).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

// "Register Filetypes" writes for a copy run from its folder the entry an installed copy comes
// with: the same name, icon, types and command, with the program's full path in its Exec.
TEST(ShellIntegration, RegisteredEntryIsTheInstalledOne) {
  TempHome t;
  ASSERT_EQ(RegisterFileTypes(Input("/home/u/plovex/build/plovex"), t.folders, nullptr), 0);
  const std::string registered =
      ReadAll(fs::path(t.folders.dataHome) / "applications/plovex-open.desktop");
  const std::string installed = ReadAll(fs::path(PLOVEX_SOURCE_DIR) / "packaging/plovex.desktop");
  ASSERT_FALSE(installed.empty());
  // Line gives (none) for a key absent from both files, so such a key would pass as equal. Exec is
  // left out because the commands differ: the installed one is looked up through PATH, the
  // registered one holds the full path.
  for (const char* key :
       {"Type", "Version", "Name", "GenericName", "Comment", "Icon", "Terminal", "MimeType"})
    EXPECT_EQ(Line(registered, key), Line(installed, key)) << key;
  EXPECT_EQ(Line(installed, "Exec"), "plovex %F");
  EXPECT_EQ(Line(registered, "Exec"), "/home/u/plovex/build/plovex %F");
}

TEST(ShellIntegration, TheCommandFollowsTheBoxAndTheIconTheSlider) {
  TempHome t;
  ShellIntegrationInput in = Input("/opt/p/plovex");
  ASSERT_EQ(RegisterFileTypes(in, t.folders, nullptr), 0);
  const fs::path entry = fs::path(t.folders.dataHome) / "applications/plovex-open.desktop";
  EXPECT_EQ(Line(ReadAll(entry), "Exec"), "/opt/p/plovex %F");
  // The same home is registered a second time, so the new icon must overwrite the first one; index
  // 12 selects icon 183.
  in.playlistIconIndex = 12;
  ASSERT_EQ(RegisterFileTypes(in, t.folders, nullptr), 0);
  EXPECT_EQ(
      ReadAll(fs::path(t.folders.dataHome) / "icons/hicolor/32x32/mimetypes/audio-x-mpegurl.png"),
      "PNG183");
}

TEST(ShellIntegration, UnusableProgramOrFoldersWriteNothing) {
  TempHome t;
  // An empty path, a relative one, and one that is not valid UTF-8, since the byte FF never occurs
  // in that encoding.
  for (const char* program : {"", "relative/plovex", "/opt/\xff/plovex"}) {
    ShellIntegrationInput in = Input(program);
    EXPECT_EQ(RegisterFileTypes(in, t.folders, nullptr), -1);
    EXPECT_EQ(AddStartMenuItems(in, t.folders, nullptr), -1);
    EXPECT_EQ(AddDesktopIcon(in, t.folders, nullptr), -1);
  }
  XdgFolders none;
  EXPECT_EQ(AddDesktopIcon(Input("/opt/p/plovex"), none, nullptr), -1);
  EXPECT_TRUE(Snapshot(t.root).empty());
}

TEST(ShellIntegration, FoldersFromTheEnvironment) {
  TempHome t;
  // The set flag keeps an unset variable apart from an empty one, so the loop at the end can unset
  // it again. The value is copied because setenv may invalidate the pointer from getenv.
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved;
  for (const char* n : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"}) {
    const char* v = getenv(n);
    saved.push_back({n, v ? v : "", v != nullptr});
  }
  setenv("HOME", t.folders.home.c_str(), 1);
  setenv("XDG_DATA_HOME", "relative/data", 1);  // ignored: not absolute
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DESKTOP_DIR");
  // With no usable XDG variable the folders come from HOME alone; user-dirs.dirs is not there yet,
  // so the desktop is the plain Desktop folder.
  XdgFolders f = XdgFoldersFromEnvironment();
  EXPECT_EQ(f.dataHome, t.folders.home + "/.local/share");
  EXPECT_EQ(f.configHome, t.folders.home + "/.config");
  EXPECT_EQ(f.desktop, t.folders.home + "/Desktop");
  fs::create_directories(f.configHome);
  std::ofstream(f.configHome + "/user-dirs.dirs")
      << "# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  EXPECT_EQ(XdgFoldersFromEnvironment().desktop, t.folders.home + "/Schreibtisch");
  // The variable takes precedence over the entry in user-dirs.dirs, which is still in place.
  setenv("XDG_DESKTOP_DIR", "/elsewhere/desk", 1);
  EXPECT_EQ(XdgFoldersFromEnvironment().desktop, "/elsewhere/desk");
  for (const Saved& s : saved) {
    if (s.set)
      setenv(s.name, s.value.c_str(), 1);
    else
      unsetenv(s.name);
  }
}

// With desktop-file-utils installed, the entry written passes its validator and the cache names
// the player for the four types.
TEST(ShellIntegration, RealToolsAcceptTheFiles) {
  // A negative result is taken to mean that the tool could not be started; another exit status
  // still counts as installed.
  if (RunToolQuietly({"desktop-file-validate", "--help"}) < 0 ||
      RunToolQuietly({"update-desktop-database", "--help"}) < 0) {
    GTEST_SKIP() << "desktop-file-utils is not installed";
  }
  TempHome t;
  ShellIntegrationInput in = Input("/opt/my player/plovex");
  in.runTool = RunToolQuietly;
  ASSERT_EQ(RegisterFileTypes(in, t.folders, nullptr), 0);
  ASSERT_EQ(AddStartMenuItems(in, t.folders, nullptr), 0);
  ASSERT_EQ(AddDesktopIcon(in, t.folders, nullptr), 0);
  const std::string apps = t.folders.dataHome + "/applications/";
  for (const std::string& entry : {apps + "plovex-open.desktop", apps + "plovex.desktop",
                                   t.folders.desktop + "/plovex.desktop"}) {
    EXPECT_EQ(RunToolQuietly({"desktop-file-validate", entry}), 0) << entry;
  }
  // update-desktop-database builds mimeinfo.cache from the MimeType lines of the entries, so
  // finding a pair here means the tool ran and accepted the registered entry.
  const std::string cache = ReadAll(apps + "mimeinfo.cache");
  for (const char* type : {"audio/mpeg", "audio/mp2", "audio/x-mpegurl", "audio/x-scpls"})
    EXPECT_NE(cache.find(std::string(type) + "=plovex-open.desktop;"), std::string::npos) << type;
}

}  // namespace
}  // namespace plovex
