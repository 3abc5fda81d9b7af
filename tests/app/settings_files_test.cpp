#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/atomic_file.h"
#include "platform/directory.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "settings/settings.h"
#include "tests/platform/atomic_file_fault.h"

namespace plovex {
namespace {

std::string TempDir() {
  char tmpl[] = "/tmp/plovex-settings-XXXXXX";
  return mkdtemp(tmpl);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// The configuration file and the saved playlist as the start-up loads them and the exit saves them.
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir();
    settingsFiles = SettingsFileNamesFor(dir + "/Plovex.");
    settings = DefaultSettings();
    PlaylistClear();
    char buf[4096];
    startDir = getcwd(buf, sizeof buf);
  }
  void TearDown() override {
    if (chdir(startDir.c_str()) != 0) ADD_FAILURE();
    SetReplaceFileFault(-1);
    std::system(("chmod -R u+w " + dir + "; rm -rf " + dir).c_str());
    settings = DefaultSettings();
    PlaylistClear();
  }
  std::string dir, startDir;
};

TEST_F(SettingsFiles, FirstRunWritesAFullFileAndAnEmptyPlaylist) {
  int firstRuns = 0;
  LoadSettingsAndPlaylist(false, [&] { ++firstRuns; });
  EXPECT_EQ(firstRuns, 1);
  EXPECT_EQ(ReadAll(settingsFiles.config).size(), SETTINGS_FILE_SIZE);
  EXPECT_EQ(access(settingsFiles.playlist.c_str(), F_OK), 0);
  EXPECT_EQ(ReadAll(settingsFiles.playlist), "");
  // The second start reads it and shows no first-run dialogs.
  settings.volume.Set(1);
  LoadSettingsAndPlaylist(false, [&] { ++firstRuns; });
  EXPECT_EQ(firstRuns, 1);
  EXPECT_EQ(settings.volume, 45);
}

TEST_F(SettingsFiles, SignatureAloneGivesEveryDefault) {
  WriteAll(settingsFiles.config, std::string(SETTINGS_SIGNATURE, SETTINGS_SIGNATURE_SIZE));
  int firstRuns = 0;
  LoadSettingsAndPlaylist(true, [&] { ++firstRuns; });
  EXPECT_EQ(firstRuns, 0);
  EXPECT_EQ(WriteSettingsImage(settings), WriteSettingsImage(DefaultSettings()));
  EXPECT_EQ(ReadAll(settingsFiles.config).size(), SETTINGS_SIGNATURE_SIZE);  // kept as it was
}

TEST_F(SettingsFiles, WrongSignatureDeletesTheFileAndKeepsDefaults) {
  std::string image = WriteSettingsImage(DefaultSettings());
  image[3] = 'X';
  image[66] = 9;  // a volume that must not be taken
  WriteAll(settingsFiles.config, image);
  int firstRuns = 0;
  LoadSettingsAndPlaylist(false, [&] { ++firstRuns; });
  EXPECT_EQ(firstRuns, 0);
  EXPECT_EQ(settings.volume, 45);
  EXPECT_NE(access(settingsFiles.config.c_str(), F_OK), 0);
}

TEST_F(SettingsFiles, SaveAndLoadRoundTripWithThePlaylist) {
  WriteAll(dir + "/a.mp3", "x");
  ASSERT_EQ(mkdir((dir + "/Sub").c_str(), 0700), 0);
  WriteAll(dir + "/Sub/b.mp3", "x");
  settings.readInfoOnLoad = 0;
  PlaylistAddFile(dir + "/a.mp3");
  PlaylistAddFile(dir + "/Sub/b.mp3");
  PlaylistAddFile("http://radio.example/stream");
  settings.mainX = -5;
  ASSERT_EQ(SaveSettingsAndPlaylist(), 0);
  EXPECT_EQ(ReadAll(settingsFiles.playlist),
            "a.mp3\r\nSub/b.mp3\r\nhttp://radio.example/stream\r\n");
  const std::string image = ReadAll(settingsFiles.config);
  EXPECT_EQ(image.size(), SETTINGS_FILE_SIZE);
  EXPECT_STREQ(image.data() + 135, startDir.c_str());

  PlaylistClear();
  settings = DefaultSettings();
  LoadSettingsAndPlaylist(false, nullptr);
  EXPECT_EQ(settings.mainX, -5);
  ASSERT_EQ(PlaylistCount(), 3);
  std::string file;
  PlaylistGetEntry(1, &file, nullptr);
  EXPECT_EQ(file, dir + "/Sub/b.mp3");
  char buf[4096];
  EXPECT_EQ(std::string(getcwd(buf, sizeof buf)), startDir);  // back where the save was made

  // With a command line the saved playlist is not loaded.
  PlaylistClear();
  LoadSettingsAndPlaylist(true, nullptr);
  EXPECT_EQ(PlaylistCount(), 0);
}

// A save that fails part-way (a full disk) leaves the previous file as it was.
TEST_F(SettingsFiles, FailedSaveKeepsThePreviousFile) {
  settings.volume.Set(10);
  ASSERT_EQ(SettingsSave(), 0);
  const std::string before = ReadAll(settingsFiles.config);
  settings.volume.Set(20);
  for (long failAt : {0L, 1L, 700L, 1589L}) {
    SetReplaceFileFault(failAt);
    EXPECT_EQ(SettingsSave(), 1);
    SetReplaceFileFault(-1);
    EXPECT_EQ(ReadAll(settingsFiles.config), before) << failAt;
  }
  // A real short write: the file-size limit stops the write at 1000 bytes, as a full disk would.
  {
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = SettingsSave();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadAll(settingsFiles.config), before);
  }
  // No temporary files are left beside it.
  std::vector<DirectoryItem> items;
  ASSERT_EQ(ListDirectory(dir, &items), 0);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "Plovex.cf");
  // A directory that cannot be written: nothing written, old file intact.
  if (geteuid() != 0) {
    chmod(dir.c_str(), 0500);
    EXPECT_EQ(SettingsSave(), 1);
    chmod(dir.c_str(), 0700);
    EXPECT_EQ(ReadAll(settingsFiles.config), before);
  }
}

}  // namespace
}  // namespace plovex
