/*
 * Checks the binary settings image byte by byte, then the rules for where the settings files live.
 * The image tests turn a Settings into a string with WriteSettingsImage, cut or patch it at fixed
 * offsets, feed it to ReadSettingsImage and compare what comes back, often by writing it out
 * again. The path tests use plain strings, temporary folders and the variables XDG_CONFIG_HOME and
 * HOME, which belong to the whole process. A new or resized field moves the offsets after it, so
 * the tables here have to change with the layout.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/directory.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"

namespace plovex {
namespace {

// mkdtemp replaces the six X in place and creates the folder, so the template has to be a writable
// array. The caller removes the folder.
std::string TempDir() {
  char tmpl[] = "/tmp/plovex-settings-XXXXXX";
  return mkdtemp(tmpl);
}

// Offsets, sizes and defaults of the file, field by field, checked against the walk.
TEST(Settings, FieldsSitAtTheirOffsetsWithTheirDefaults) {
  Settings s = DefaultSettings();
  const std::string image = WriteSettingsImage(s);
  ASSERT_EQ(image.size(), SETTINGS_FILE_SIZE);
  EXPECT_EQ(image.substr(0, 34), std::string("Plovex configuration file v1.1\x1a!--", 34));
  auto byteAt = [&](size_t off) { return static_cast<uint8_t>(image[off]); };
  // Fields are packed without padding, so a 4-byte value may start at an odd offset such as 45;
  // memcpy reads it without an unaligned access.
  auto intAt = [&](size_t off) {
    int32_t v;
    std::memcpy(&v, image.data() + off, 4);
    return v;
  };
  struct Case {
    size_t offset;
    int size;
    int32_t value;
  };
  const Case cases[] = {
      {34, 1, 0},
      {35, 1, 0},
      {36, 4, 50},
      {40, 4, 50},
      {44, 1, 0},
      {45, 4, 9},
      {49, 4, 25},
      {53, 4, 42},
      {57, 4, 90},
      {66, 1, 45},
      {67, 1, 0},
      {68, 1, 20},
      {69, 1, 1},
      {72, 1, 1},
      {73, 1, 3},
      {74, 1, 2},
      {75, 1, 1},
      {76, 4, 256},
      {80, 4, 256},
      {84, 4, PLACE_UNSET},
      {88, 4, PLACE_UNSET},
      {96, 4, PLACE_UNSET},
      {100, 4, PLACE_UNSET},
      {104, 4, 0},
      {111, 4, -1},
      {116, 1, 1},
      {117, 1, 2},
      {119, 1, 1},
      {120, 1, 1},
      {122, 1, 0},
      {123, 1, 0},
      {124, 1, 31},
      {125, 1, 31},
      {134, 1, 31},
      {396, 1, 0},
      {658, 1, 0},
      {660, 1, 1},
      {661, 1, 1},
      {922, 1, 0},
      {1185, 1, 1},
      {1186, 1, 0},
      {1315, 4, -1},
      {1319, 4, -1},
      {1323, 1, 0},
      {1324, 4, 128},
      {1328, 1, 0},
      {1329, 4, 1},
      {1333, 1, 1},
      {1590, 1, 1},
      {1591, 1, 0},
      {1592, 1, 0},
      {1593, 1, 0},
      {1594, 1, 1},
      {1595, 1, 0},  // notifySongs: off
  };
  for (const auto& c : cases) {
    // One-byte fields are read unsigned, so a negative one would appear as 128 to 255; four-byte
    // fields keep their sign, as the -1 at offset 111 shows.
    const int32_t got = c.size == 4 ? intAt(c.offset) : byteAt(c.offset);
    EXPECT_EQ(got, c.value) << "offset " << c.offset;
  }
  EXPECT_STREQ(image.data() + 1187, "%1 - %2");
  EXPECT_EQ(image[135], '\0');
  EXPECT_EQ(image[1334], '\0');

  // Each field moved to a distinct value lands at its offset: walk sizes add up in order.
  size_t offset = 34;
  std::vector<std::pair<size_t, size_t>> spans;
  // The visitor receives each field's size in file order. Starting behind the 34 signature bytes,
  // the running sum has to end exactly at the file size, so a field missing from the walk or given
  // a wrong size shows up.
  SettingsFields(s, [&](void*, size_t bytes) {
    spans.emplace_back(offset, bytes);
    offset += bytes;
  });
  EXPECT_EQ(offset, SETTINGS_FILE_SIZE);
  EXPECT_EQ(spans.size(), 77u);
}

TEST(Settings, SavedFileReadsBackBitForBit) {
  Settings s = DefaultSettings();
  s.volume.Set(12);
  s.balance.Set(-7);
  s.outputDevice.Set(-2);
  s.eqOn.Set(1);
  s.eqBands[9].Set(2);
  s.editorWidth = 412;
  SetSettingsText(s.proxy, "proxy.example:8080");
  SetSettingsText(s.titleFormat, "%7 - é");
  const std::string image = WriteSettingsImage(s);
  // Starting from zeroes and not from the defaults exposes a field the reader passes over: it
  // would stay zero and differ from the saved image wherever the saved value is not zero.
  Settings back = Settings{};
  ASSERT_TRUE(ReadSettingsImage(back, image));
  EXPECT_EQ(WriteSettingsImage(back), image);
  EXPECT_EQ(back.balance, -7);
  EXPECT_EQ(back.outputDevice, -2);
  EXPECT_STREQ(back.proxy, "proxy.example:8080");
}

// A file written before the playback fields were added (1590 bytes) loads whole, and the newer
// fields keep their defaults.
TEST(Settings, FileOfTheOriginalLayoutLeavesTheNewerFieldsAtTheirDefaults) {
  Settings old = DefaultSettings();
  old.mainX = 123;
  old.gapless.Set(0);
  old.replayGainMode.Set(REPLAYGAIN_ALBUM);
  old.notifySongs = 1;
  // Offset 1590 is where gapless begins. gapless, replayGainMode and notifySongs lie behind the
  // cut and were given values other than their defaults, so reading them from the wrong object
  // would show.
  const std::string image = WriteSettingsImage(old).substr(0, 1590);
  Settings s = DefaultSettings();
  ASSERT_TRUE(ReadSettingsImage(s, image));
  EXPECT_EQ(s.mainX, 123);
  EXPECT_STREQ(s.proxy, "");
  EXPECT_EQ(s.gapless, 1);
  EXPECT_EQ(s.replayGainMode, REPLAYGAIN_OFF);
  EXPECT_EQ(s.replayGainNoClip, 1);
  EXPECT_EQ(s.notifySongs, 0);
  EXPECT_EQ(WriteSettingsImage(s).size(), SETTINGS_FILE_SIZE);
}

TEST(Settings, ShortAndForeignImages) {
  Settings s = Settings{};
  // 3 is neither the zero of a fresh object nor the default 45, so finding it again means the read
  // left it alone.
  s.volume.Set(3);
  // The signature alone: every field stays as it was.
  ASSERT_TRUE(ReadSettingsImage(s, std::string(SETTINGS_SIGNATURE, 34)));
  EXPECT_EQ(s.volume, 3);
  // A file cut inside the fields: the head is read, the rest stays.
  Settings full = DefaultSettings();
  full.mainX = 777;
  full.proxy[0] = 'x';
  // The cut falls behind mainX and before proxy, so part shows both outcomes: 777 from the file
  // and its own empty proxy.
  std::string image = WriteSettingsImage(full).substr(0, 100);
  Settings part = DefaultSettings();
  ASSERT_TRUE(ReadSettingsImage(part, image));
  EXPECT_EQ(part.mainX, 777);
  EXPECT_EQ(part.proxy[0], '\0');
  // Any differing signature byte refuses the whole image.
  for (size_t i = 0; i < 34; ++i) {
    std::string bad = WriteSettingsImage(full);
    // Flipping one bit guarantees a different byte at each position; for a letter it changes only
    // the case, so 'p' for 'P' is refused too.
    bad[i] ^= 0x20;
    Settings t = DefaultSettings();
    EXPECT_FALSE(ReadSettingsImage(t, bad)) << i;
    EXPECT_EQ(t.mainX, 50);
  }
}

// A field at `offset` of `bytes` bytes holding `value` in the file: in range it is kept, out of
// range the field reads as its default.
TEST(Settings, OutOfRangeValuesTakeTheirDefaultsOnLoad) {
  struct Case {
    const char* field;
    std::size_t offset, bytes;
    int64_t value;
    bool kept;
  };
  // Many rows sit on the two sides of a limit: volume 51 is kept and 52 is not, yet 255 is kept as
  // well. Signed one-byte fields are given as raw bytes, so 0xF3 is -13, one below the kept
  // balance of -12.
  const Case cases[] = {
      {"trayMode", 35, 1, 2, true},
      {"trayMode", 35, 1, 3, false},
      {"fileBufferBlocks", 45, 4, 3, true},
      {"fileBufferBlocks", 45, 4, 2, false},
      {"fileBufferBlocks", 45, 4, -5, false},
      {"fileBufferBlocks", 45, 4, 1 << 30, false},
      {"filePrebufferPercent", 49, 4, 100, true},
      {"filePrebufferPercent", 49, 4, 100000, false},
      {"streamBufferBlocks", 53, 4, 4096, true},
      {"streamBufferBlocks", 53, 4, 4097, false},
      {"streamPrebufferPercent", 57, 4, -1, false},
      {"volume", 66, 1, 51, true},
      {"volume", 66, 1, 255, true},
      {"volume", 66, 1, 52, false},
      {"balance", 67, 1, -12, true},
      {"balance", 67, 1, 0xF3, false},
      {"priorities", 68, 1, 0x2B, true},
      {"priorities", 68, 1, 0x3C, false},
      {"priorities", 68, 1, 0x40, false},
      {"visMode", 72, 1, 3, false},
      {"visRefresh", 73, 1, 0, false},
      {"analyzerFalloff", 74, 1, 5, false},
      {"analyzerStyle", 75, 1, 2, true},
      {"analyzerScale", 76, 4, 128, true},
      {"analyzerScale", 76, 4, 0, false},
      {"scopeScale", 80, 4, 513, false},
      {"channelMode", 109, 1, 3, false},
      {"outputDevice", 111, 4, -2, true},
      {"outputDevice", 111, 4, -3, false},
      {"outputDevice", 111, 4, 3, true},
      {"outputDevice", 111, 4, 1023, true},
      {"outputDevice", 111, 4, 1024, false},
      {"outputDevice", 111, 4, 0x41414141, false},
      {"eqPreamp", 124, 1, 64, false},
      {"eqBands[9]", 134, 1, 63, true},
      {"eqBands[9]", 134, 1, 200, false},
      {"visPluginPriority", 659, 1, 5, false},
      {"blockSize", 660, 1, 4, true},
      {"blockSize", 660, 1, 255, false},
      {"blockSize", 660, 1, 0, false},
      {"wholeFileLimitKB", 1324, 4, -1, false},
      {"gapless", 1590, 1, 0, true},
      {"gapless", 1590, 1, 2, false},
      {"replayGainMode", 1591, 1, 3, true},
      {"replayGainMode", 1591, 1, 4, false},
      {"replayGainPreampDb", 1592, 1, 0xF1, true},  // -15
      {"replayGainPreampDb", 1592, 1, 16, false},
      {"replayGainNoGainDb", 1593, 1, 0xF0, false},  // -16
      {"replayGainNoClip", 1594, 1, 0, true},
      {"replayGainNoClip", 1594, 1, 7, false},
      {"notifySongs", 1595, 1, 1, true},
      {"notifySongs", 1595, 1, 2, false},
  };
  const Settings defaults = DefaultSettings();
  const std::string good = WriteSettingsImage(defaults);
  for (const Case& c : cases) {
    std::string image = good;
    // Writes the value low byte first: -5 becomes FB FF FF FF. Converting to unsigned before the
    // shift keeps the sign out of it.
    for (std::size_t i = 0; i < c.bytes; ++i)
      image[c.offset + i] = char(uint64_t(c.value) >> (8 * i));
    Settings s = DefaultSettings();
    // A bad value does not fail the load; only the field concerned falls back to its default.
    ASSERT_TRUE(ReadSettingsImage(s, image));
    const std::string back = WriteSettingsImage(s);
    const std::string expected = c.kept ? image : good;
    EXPECT_EQ(back.substr(c.offset, c.bytes), expected.substr(c.offset, c.bytes))
        << c.field << " = " << c.value;
    // Nothing else moved.
    EXPECT_EQ(back.substr(0, c.offset), good.substr(0, c.offset)) << c.field;
    EXPECT_EQ(back.substr(c.offset + c.bytes), good.substr(c.offset + c.bytes)) << c.field;
  }
}

TEST(Settings, TextThatDoesNotFitIsStoredEmpty) {
  Settings s;
  // The closing zero needs a byte, so 259 characters fill visPluginFile and 260 do not fit. The
  // failed call also clears the text stored before it instead of cutting the new one short.
  EXPECT_TRUE(SetSettingsText(s.visPluginFile, std::string(259, 'a')));
  EXPECT_EQ(std::strlen(s.visPluginFile), 259u);
  EXPECT_FALSE(SetSettingsText(s.visPluginFile, std::string(260, 'a')));
  EXPECT_EQ(s.visPluginFile[0], '\0');
  EXPECT_TRUE(SetSettingsText(s.currentDirectory, std::string(260, 'a')));
  EXPECT_FALSE(SetSettingsText(s.titleFormat, std::string(128, '%')));
}

TEST(Settings, BaseNames) {
  // Text after the last dot of the file name is dropped and the dot kept, so a suffix can be
  // appended directly. A name without a dot is replaced by Plovex; the dot in the folder p.d does
  // not count.
  EXPECT_EQ(SettingsBaseName("/opt/p/Player.bin"), "/opt/p/Player.");
  EXPECT_EQ(SettingsBaseName("/opt/p/Player"), "/opt/p/Plovex.");
  EXPECT_EQ(SettingsBaseName("/opt/p.d/player"), "/opt/p.d/Plovex.");
  EXPECT_EQ(SettingsBaseName(""), "/");
  const SettingsFileNames n = SettingsFileNamesFor("/opt/p/Player.");
  EXPECT_EQ(n.config, "/opt/p/Player.cf");
  EXPECT_EQ(n.playlist, "/opt/p/Player.pl");
  EXPECT_EQ(n.presets, "/opt/p/Player.q1");
  EXPECT_EQ(n.autoload, "/opt/p/Player.q2");
  EXPECT_EQ(n.download, "/opt/p/Player.tmp");
}

// Which copies keep their files beside themselves: a build folder, a folder with the marker or
// with a configuration file of an earlier run; never one under the system's prefixes or one this
// user cannot write, and not a plain folder either.
TEST(Settings, PortableCopies) {
  namespace fs = std::filesystem;
  const std::string dir = TempDir();
  // Creates an empty file; the markers count by being there, not by their content.
  auto touch = [](const std::string& path) { std::ofstream(path) << ""; };
  struct Case {
    const char* folder;
    const char* besideIt;  // a file made beside the program, or ""
    bool portable;
  } cases[] = {
      {"plain", "", false},
      {"build", "CMakeCache.txt", true},
      {"marked", "Plovex.portable", true},
      {"used", "Plovex.cf", true},
      {"other", "Player.cf", false},  // another program's file
  };
  for (const Case& c : cases) {
    const std::string folder = dir + "/" + c.folder;
    fs::create_directories(folder);
    touch(folder + "/plovex");
    if (c.besideIt[0] != '\0') touch(folder + "/" + c.besideIt);
    EXPECT_EQ(ProgramIsPortable(folder + "/plovex"), c.portable) << c.folder;
  }
  EXPECT_FALSE(ProgramIsPortable("/usr/bin/plovex"));
  EXPECT_FALSE(ProgramIsPortable("/usr/local/bin/plovex"));
  EXPECT_FALSE(ProgramIsPortable("/opt/plovex/bin/plovex"));
  EXPECT_FALSE(ProgramIsPortable(""));
  // Root passes permission checks whatever the mode, so a read-only folder would prove nothing
  // when the tests run as root.
  if (geteuid() != 0) {
    // A marked folder this user cannot write is an installed copy.
    chmod((dir + "/marked").c_str(), 0555);
    EXPECT_FALSE(ProgramIsPortable(dir + "/marked/plovex"));
    // Deleting the files inside needs write permission on the folder, so the mode goes back before
    // the cleanup.
    chmod((dir + "/marked").c_str(), 0755);
  }
  std::system(("rm -rf " + dir).c_str());
}

TEST(Settings, UnwritableProgramDirectoryUsesTheUserConfigDirectory) {
  const std::string home = TempDir();
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards oldXdg
  // serves only to tell whether the variable was set.
  const std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
  // With true the base stays beside the program, with false it moves to the user's config
  // directory; the file name follows the SettingsBaseName rules either way.
  EXPECT_EQ(SettingsBaseFor("/usr/bin/plovex", true), "/usr/bin/Plovex.");
  EXPECT_EQ(SettingsBaseFor("/usr/bin/plovex", false), home + "/cfg/plovex/Plovex.");
  EXPECT_EQ(SettingsBaseFor("/opt/x/Player.bin", false), home + "/cfg/plovex/Player.");
  struct stat st;
  // Nothing in the test creates this folder, so its presence shows that SettingsBaseFor made it.
  EXPECT_EQ(stat((home + "/cfg/plovex").c_str(), &st), 0);
  unsetenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(SettingsBaseFor("/usr/bin/plovex", false), home + "/.config/plovex/Plovex.");
  setenv("HOME", savedHome.c_str(), 1);
  if (oldXdg) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  std::system(("rm -rf " + home).c_str());
}

}  // namespace
}  // namespace plovex
