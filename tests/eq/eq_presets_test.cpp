/*
 * Checks the preset library on real files in a temporary directory, both through the preset
 * functions and by reading the raw bytes back. A library is a 31-byte signature followed by
 * records of 268 bytes. Saving copies the global settings into a record and loading copies a
 * record back into them, so the tests set or reset the settings before a call and inspect them
 * after it. The settings, the file names, the listener and the write fault are all shared by the
 * whole process, which is why the fixture puts them back.
 */
#include "eq/eq_presets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "settings/settings.h"
#include "tests/platform/atomic_file_fault.h"

namespace plovex {
namespace {

// Builds a record byte by byte, independently of the code under test: the zero-padded name in
// bytes 0 to 256, ten bands in 257 to 266 and the preamplifier in 267. Bands count up from `band`,
// so Record("A", 1, 2) holds bands 1 to 10 and preamplifier 2. The name is copied unchecked and
// must leave room for its terminating zero, so 256 characters at most.
std::string Record(const std::string& name, uint8_t band, uint8_t preamp) {
  std::string r(EQ_RECORD_SIZE, '\0');
  std::memcpy(r.data(), name.data(), name.size());
  for (int i = 0; i < 10; ++i) r[257 + i] = static_cast<char>(band + i);
  r[267] = static_cast<char>(preamp);
  return r;
}

const std::string SIG(EQ_LIBRARY_SIGNATURE, EQ_LIBRARY_SIGNATURE_SIZE);

class EqPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/plovex-eq-XXXXXX";
    dir = mkdtemp(tmpl);
    lib = dir + "/Plovex.q1";
    settings = DefaultSettings();
    SetEqPresetEvents(nullptr);
  }
  void TearDown() override {
    SetReplaceFileFault(-1);
    std::system(("rm -rf " + dir).c_str());
    settings = DefaultSettings();
    settingsFiles = {};
  }
  // The temporary stream closes at the end of the statement, so the data can be read back as soon
  // as this returns.
  void Write(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
  }
  // A file that can't be opened reads as an empty string.
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string dir, lib;
};

TEST_F(EqPresets, SaveLoadAndCaseDifferentNames) {
  for (int i = 0; i < 10; ++i) settings.eqBands[i].Set(static_cast<uint8_t>(i));
  settings.eqPreamp.Set(20);
  ASSERT_EQ(SavePreset(lib, "Rock"), 0);
  ASSERT_EQ(SavePreset(lib, "Jazz"), 0);
  EXPECT_EQ(Read(lib).size(), 31u + 2 * 268);
  settings.eqPreamp.Set(5);
  ASSERT_EQ(SavePreset(lib, "ROCK"), 0);  // in place, with the new spelling
  const std::string image = Read(lib);
  ASSERT_EQ(image.size(), 31u + 2 * 268);
  EXPECT_STREQ(image.data() + 31, "ROCK");
  EXPECT_EQ(image[31 + 267], 5);
  EXPECT_STREQ(image.data() + 31 + 268, "Jazz");
  EXPECT_EQ(ListPresets(lib), (std::vector<std::string>{"ROCK", "Jazz"}));

  settings = DefaultSettings();
  struct Told : EqPresetEvents {
    int loads = 0;
    void PresetLoaded() override { ++loads; }
  } told;
  SetEqPresetEvents(&told);
  // The lookup ignores case: "rock" finds the record last saved as "ROCK", which carries
  // preamplifier 5.
  ASSERT_EQ(LoadPreset(lib, "rock"), 0);
  SetEqPresetEvents(nullptr);
  EXPECT_EQ(told.loads, 1);
  EXPECT_EQ(settings.eqPreamp, 5);
  EXPECT_EQ(settings.eqBands[9], 9);
  EXPECT_EQ(settings.eqOn, 0);  // the enabled flags are not part of a preset
  EXPECT_EQ(LoadPreset(lib, "Pop"), 1);
  EXPECT_EQ(LoadPreset(dir + "/missing", "Rock"), 1);
  // A name needs a terminating zero within its 257 bytes, so 256 characters is the longest
  // accepted.
  EXPECT_EQ(SavePreset(lib, std::string(257, 'n')), 1);
  EXPECT_EQ(SavePreset(lib, std::string(256, 'n')), 0);
}

TEST_F(EqPresets, PartialTailForeignFilesAndRange) {
  // 31 + 268 * 2 + 100: two presets; a save lands on the record boundary.
  Write(lib, SIG + Record("A", 1, 2) + Record("B", 70, 200) + std::string(100, 'x'));
  EXPECT_EQ(ListPresets(lib).size(), 2u);
  ASSERT_EQ(LoadPreset(lib, "b"), 0);
  EXPECT_EQ(settings.eqBands[0], 63);  // out-of-range values are held at the slider's end
  EXPECT_EQ(settings.eqPreamp, 63);
  // The third record replaces the 100 stray bytes instead of following them: 31 + 3 * 268 = 835
  // bytes.
  ASSERT_EQ(SavePreset(lib, "C"), 0);
  EXPECT_EQ(Read(lib).size(), 31u + 3 * 268);
  EXPECT_EQ(ListPresets(lib), (std::vector<std::string>{"A", "B", "C"}));
  // Another signature: empty for reading, restarted by a save, untouched by a delete.
  Write(lib, "Some other file of 31+ bytes...." + Record("A", 1, 2));
  EXPECT_EQ(LoadPreset(lib, "A"), 1);
  EXPECT_EQ(DeletePreset(lib, "A"), 1);
  // The foreign text is 32 bytes long, one more than a signature, so an unchanged size shows that
  // the delete wrote nothing.
  EXPECT_EQ(Read(lib).size(), 32u + 268);
  ASSERT_EQ(SavePreset(lib, "New"), 0);
  EXPECT_EQ(Read(lib).substr(0, 31), SIG);
  EXPECT_EQ(ListPresets(lib), (std::vector<std::string>{"New"}));
}

TEST_F(EqPresets, DeleteRemovesEveryRecordOfTheName) {
  Write(lib, SIG + Record("Dup", 1, 1) + Record("Keep", 2, 2) + Record("dup", 3, 3) + "zz");
  ASSERT_EQ(DeletePreset(lib, "DUP"), 0);
  // Both spellings of the name go, and so does the incomplete tail "zz", because the file is left
  // with whole records only.
  EXPECT_EQ(Read(lib), SIG + Record("Keep", 2, 2));
  EXPECT_EQ(DeletePreset(dir + "/missing", "x"), 1);
  EXPECT_NE(access((dir + "/missing").c_str(), F_OK), 0);
}

TEST_F(EqPresets, FailedWritesKeepTheLibrary) {
  ASSERT_EQ(SavePreset(lib, "Rock"), 0);
  const std::string before = Read(lib);
  // Two presets take 567 bytes, so a limit of 100 fails the save partway. Deleting the only preset
  // would leave just the 31-byte signature, so that case needs the lower limit of 10.
  SetReplaceFileFault(100);
  EXPECT_EQ(SavePreset(lib, "Jazz"), 1);
  SetReplaceFileFault(10);
  EXPECT_EQ(DeletePreset(lib, "Rock"), 1);
  SetReplaceFileFault(-1);
  EXPECT_EQ(Read(lib), before);
}

TEST_F(EqPresets, AutoLoad) {
  settingsFiles = SettingsFileNamesFor(dir + "/Plovex.");
  EXPECT_EQ(AutoLoadKey("/music/Song.mp3"), "Song.mp3");
  EXPECT_EQ(AutoLoadKey("Song.mp3"), "ong.mp3");
  EXPECT_EQ(AutoLoadKey(""), "");
  Write(settingsFiles.autoload, SIG + Record("Song.mp3", 10, 11));
  Write(settingsFiles.presets, SIG + Record("Default", 20, 21));
  // Off: nothing happens.
  AutoLoadForFile("/music/Song.mp3");
  // 31 is the default; a load would have given the 11 of the song's record.
  EXPECT_EQ(settings.eqPreamp, 31);
  settings.eqAutoload.Set(1);
  AutoLoadForFile("/music/SONG.MP3");
  EXPECT_EQ(settings.eqPreamp, 11);
  AutoLoadForFile("/music/Other.mp3");  // no record: "Default"
  EXPECT_EQ(settings.eqPreamp, 21);
  unlink(settingsFiles.presets.c_str());
  // 40 matches neither record nor the default, so any load or reset would show.
  settings.eqPreamp.Set(40);
  AutoLoadForFile("/music/Other.mp3");  // neither: the values stay
  EXPECT_EQ(settings.eqPreamp, 40);
}

}  // namespace
}  // namespace plovex
