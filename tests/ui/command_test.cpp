// The command table, the accelerator tables, the main menu and the dispatcher's rules, against a
// small playlist and engine of the test's own.
#include "engine/shell_hooks.h"
#include "settings/settings.h"
#include "ui/command_dispatch.h"
#include "ui/command_table.h"
#include "ui/player_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace plovex {
namespace {

// A playlist and engine that record what the commands do.
struct FakePlayer {
  std::vector<std::string> entries;
  // Index into entries. It stays 0 when the list is empty, so an index of 0 alone doesn't prove
  // that there is an entry to read.
  int current = 0;
  int playing = 0;
  int paused = 0;
  int starting = 0;
  // Starts at -1, which is no volume level, so a test can tell "setVolume was not called" from a
  // call with 0.
  int volumeSet = -1;
  int seekFrame = -1;
  int outputMs = 0;
  // With 1000 frames over 100 seconds, one second is 10 frames; the seek test's expected frame
  // numbers rest on this ratio.
  int length = 100;
  int frames = 1000;
  std::vector<std::string> log;  // "play NAME", "stop", ...
};
// Shared by the link's callbacks below, which capture nothing and so need their state at namespace
// scope. SetUp replaces it before each test.
FakePlayer fake;

// Moves current to i, or to the nearest end when i is outside the list, and returns -1 in that
// second case. With three entries and current at 2, a step of +1 gives i = 3: current stays 2 and
// the caller gets -1, which tells it that the end was reached.
int Clamp(int i) {
  int n = static_cast<int>(fake.entries.size());
  if (i < 0) {
    fake.current = 0;
    return -1;
  }
  // An empty list ends up here even for i = 0, since n is 0; current then becomes 0 rather than
  // -1.
  if (i >= n) {
    fake.current = n > 0 ? n - 1 : 0;
    return -1;
  }
  fake.current = i;
  return i;
}

void Wire() {
  // Starting from a fresh link drops whatever an earlier test or other code had connected.
  playerLink = PlayerLink();
  playerLink.play = [] {
    // Without this check, current = 0 would index past the end of an empty list.
    if (fake.entries.empty()) return;
    fake.playing = 1;
    fake.paused = 0;
    fake.log.push_back("play " + fake.entries[fake.current]);
  };
  playerLink.stop = [] {
    fake.playing = 0;
    fake.log.push_back("stop");
  };
  playerLink.pause = [] { fake.paused = 1, fake.log.push_back("pause"); };
  playerLink.unpause = [] { fake.paused = 0, fake.log.push_back("unpause"); };
  playerLink.requestSeek = [](int f) { fake.seekFrame = f; };
  playerLink.outputTimeMs = [] { return fake.outputMs; };
  playerLink.setVolume = [](int v) { fake.volumeSet = v; };
  playerLink.playing = [] { return fake.playing; };
  playerLink.paused = [] { return fake.paused; };
  playerLink.starting = [] { return fake.starting; };
  playerLink.lengthSeconds = [] { return fake.length; };
  playerLink.totalFrames = [] { return fake.frames; };
  playerLink.count = [] { return static_cast<int>(fake.entries.size()); };
  // A step of 0 only asks for the position and bypasses Clamp, so an empty list answers 0 here,
  // not -1.
  playerLink.moveCurrent = [](int d) { return d == 0 ? fake.current : Clamp(fake.current + d); };
  playerLink.setCurrent = [](int i) { Clamp(i); };
  // The name is handed over through the shared shell texts, not as a return value; an empty list
  // clears it.
  playerLink.getCurrent = [] {
    CurrentShellTexts().currentFile = fake.entries.empty() ? "" : fake.entries[fake.current];
  };
  playerLink.clear = [] {
    fake.entries.clear();
    fake.current = 0;
  };
  playerLink.addAny = [](const std::string& n, int, int) { fake.entries.push_back(n); };
}

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings, host callbacks and shell texts are globals, so each is put back to its defaults
    // here; otherwise a repeat flag or a callback set by one test would reach the next.
    fake = FakePlayer();
    fake.entries = {"a.mp3", "b.mp3", "c.mp3"};
    settings = DefaultSettings();
    commandHost = CommandHost();
    CurrentShellTexts().currentFile.clear();
    Wire();
  }
};

TEST_F(CommandTest, AcceleratorTablesHoldTheirKeys) {
  std::set<std::pair<int, int>> keys;
  for (const Accelerator& a : ACCELERATORS_MAIN) {
    EXPECT_NE(FindCommand(a.command), nullptr) << a.command;
    // The pair of key and modifiers must be unique, not the key alone: X appears plain, with Shift
    // and with Control, each for a different command.
    EXPECT_TRUE(keys.insert({a.key, a.modifiers}).second) << "duplicate key " << a.key;
  }
  struct {
    int key, mods, command;
  } cases[] = {
      {'X', 0, 40045},
      {'X', ACCEL_SHIFT, 40029},
      {'X', ACCEL_CONTROL, 40185},
      {'K', ACCEL_CONTROL | ACCEL_SHIFT, 40192},
      {VK_NUMPAD0 + 3, 0, 40195},
      {VK_DECIMAL, 0, 40194},
      {'Q', ACCEL_CONTROL | ACCEL_ALT, 40200},
      {VK_INSERT, 0, 40187},
      {VK_TAB, ACCEL_CONTROL, 40063},
      {'3', ACCEL_ALT, 40188},
      {VK_F1, 0, 40041},
      {'Q', 0, 0},
  };
  // The last case expects 0, the answer for a key combination that the table lacks.
  for (auto& c : cases)
    EXPECT_EQ(FindAccelerator(ACCELERATORS_MAIN, 50, c.key, c.mods), c.command) << c.key;
  EXPECT_EQ(FindAccelerator(ACCELERATORS_OTHER, 3, 'E', ACCEL_ALT), CMD_EDITOR_WINDOW);
  EXPECT_EQ(FindAccelerator(ACCELERATORS_OTHER, 3, 'G', ACCEL_ALT), CMD_EQ_WINDOW);
  EXPECT_EQ(FindAccelerator(ACCELERATORS_OTHER, 3, VK_TAB, ACCEL_CONTROL), CMD_CYCLE_WINDOWS);
  // Plain X is a command in the main table, yet must find nothing in this one.
  EXPECT_EQ(FindAccelerator(ACCELERATORS_OTHER, 3, 'X', 0), 0);
}

TEST_F(CommandTest, MainMenuHasOptionsNinthAndEveryItemIsACommandWithText) {
  ASSERT_GT(MAIN_MENU_COUNT, MAIN_MENU_OPTIONS_INDEX);
  EXPECT_STREQ(MAIN_MENU[MAIN_MENU_OPTIONS_INDEX].text, "&Options");
  EXPECT_NE(MAIN_MENU[MAIN_MENU_OPTIONS_INDEX].submenu, nullptr);
  // A std::function, because the lambda calls itself by name to go down into submenus. Entries
  // with neither a submenu nor an id are passed over.
  std::function<void(const MenuItem*, size_t)> walk = [&](const MenuItem* m, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (m[i].submenu) {
        walk(m[i].submenu, m[i].submenuCount);
      } else if (m[i].id) {
        const CommandInfo* c = FindCommand(m[i].id);
        // A failed ASSERT returns from this call of the lambda only, which keeps the next line
        // from using a null pointer; the callers' loops carry on.
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c->menuText, nullptr) << m[i].id;
      }
    }
  };
  walk(MAIN_MENU, MAIN_MENU_COUNT);
  EXPECT_EQ(FindCommand(CMD_EXIT)->menuText, std::string("E&xit"));
}

TEST_F(CommandTest, EveryTableIdIsHandledAndOthersAreNot) {
  for (size_t i = 0; i < COMMAND_COUNT; ++i) {
    int id = COMMAND_TABLE[i].id;
    if (id == CMD_STOP_FADEOUT) continue;  // sleeps 1.8 s while playing; nothing plays here
    // The commands run in table order on the same fake, so each one meets the state left by those
    // before it. The one exception is in the table but must report 0, not handled.
    EXPECT_EQ(DispatchCommand(id), id == CMD_PREVIOUS_REMOTE ? 0 : 1) << id;
  }
  EXPECT_EQ(DispatchCommand(40146), 0);  // Shift+pause
  EXPECT_EQ(DispatchCommand(40156), 0);
  EXPECT_EQ(DispatchCommand(40157), 0);
}

TEST_F(CommandTest, NextAndPreviousAtTheEndsOfTheList) {
  fake.current = 2;
  DispatchCommand(CMD_NEXT);
  EXPECT_TRUE(fake.log.empty());  // repeat off: nothing
  settings.repeat = 1;
  DispatchCommand(CMD_NEXT);
  EXPECT_EQ(fake.current, 0);
  EXPECT_EQ(fake.log, std::vector<std::string>{"stop"});  // not playing: only the refresh
  fake.log.clear();
  fake.playing = 1;
  DispatchCommand(CMD_PREVIOUS);  // first entry, repeat on: the last one plays
  EXPECT_EQ(fake.current, 2);
  EXPECT_EQ(fake.log, (std::vector<std::string>{"stop", "play c.mp3"}));
}

TEST_F(CommandTest, PlayOpensFilesWhenTheListIsEmpty) {
  // Static, so that the lambda can count without a capture; the next line resets it in case the
  // test runs more than once in a process.
  static int opened = 0;
  opened = 0;
  commandHost.openFiles = [](void*) { ++opened; };
  fake.entries.clear();
  DispatchCommand(CMD_PLAY);
  EXPECT_EQ(opened, 1);
  fake.entries = {"x.mp3"};
  DispatchCommand(CMD_PLAY);
  EXPECT_EQ(fake.log.back(), "play x.mp3");
  DispatchCommand(CMD_PAUSE);
  EXPECT_EQ(fake.paused, 1);
  DispatchCommand(CMD_PLAY);  // paused: play unpauses
  EXPECT_EQ(fake.log.back(), "unpause");
  // Unlike plain play, this command opens files even though the list has an entry.
  DispatchCommand(CMD_PLAY_OPEN_FILES);
  EXPECT_EQ(opened, 2);
}

TEST_F(CommandTest, VolumeStepsStopAtTheirEnds) {
  settings.volume = 50;
  DispatchCommand(CMD_VOLUME_UP);
  EXPECT_EQ(settings.volume, 51);
  EXPECT_EQ(fake.volumeSet, 51);
  settings.volume = 1;
  DispatchCommand(CMD_VOLUME_DOWN);
  EXPECT_EQ(settings.volume, 0);
  settings.volume = 255;
  // Back to -1, so that the last check proves that no volume call is made at the upper end.
  fake.volumeSet = -1;
  DispatchCommand(CMD_VOLUME_UP);
  EXPECT_EQ(settings.volume, 255);
  EXPECT_EQ(fake.volumeSet, -1);
}

TEST_F(CommandTest, FiveSecondSeeksFromTheMenuStayOnTheTrack) {
  fake.playing = 1;
  fake.outputMs = 10000;
  DispatchCommand(CMD_FORWARD_5S_MENU);
  EXPECT_EQ(fake.seekFrame, 150);  // 15 s of a 100 s, 1000-frame track
  fake.outputMs = 2000;
  // 2 s minus 5 s would be -3 s.
  DispatchCommand(CMD_BACK_5S_MENU);
  EXPECT_EQ(fake.seekFrame, 0);  // before the start: frame 0
  EXPECT_EQ(fake.log, std::vector<std::string>{});
}

TEST_F(CommandTest, StopWhenStoppedDoesNothingButEndsAStartInProgress) {
  DispatchCommand(CMD_STOP);
  EXPECT_TRUE(fake.log.empty());
  fake.starting = 1;  // a stream connecting: nothing plays yet
  DispatchCommand(CMD_STOP);
  EXPECT_EQ(fake.log, std::vector<std::string>{"stop"});
}

TEST_F(CommandTest, EndOfTrackInAOneEntryList) {
  fake.entries = {"only.mp3"};
  fake.playing = 1;
  HandleEndOfTrack();
  EXPECT_EQ(fake.log, std::vector<std::string>{"stop"});
  settings.repeat = 1;
  fake.log.clear();
  // The first call's stop has left playing at 0, and with repeat on the single entry must still
  // start again.
  HandleEndOfTrack();
  EXPECT_EQ(fake.log, (std::vector<std::string>{"stop", "play only.mp3"}));
}

TEST_F(CommandTest, DroppedFilesReplaceAndPlayOrAppendWithShift) {
  fake.playing = 1;
  HandleDroppedFiles({"d.mp3"}, true);
  EXPECT_EQ(fake.entries.size(), 4u);
  EXPECT_TRUE(fake.log.empty());  // playback not interrupted
  // Without Shift the three old entries and d.mp3 go, and the first of the dropped files plays.
  HandleDroppedFiles({"e.mp3", "f.mp3"}, false);
  EXPECT_EQ(fake.entries, (std::vector<std::string>{"e.mp3", "f.mp3"}));
  EXPECT_EQ(fake.log.back(), "play e.mp3");
}

TEST_F(CommandTest, TogglesSetTheirChecks) {
  static std::vector<std::pair<int, int>> checks;
  static std::vector<int> refreshes;
  checks.clear();
  refreshes.clear();
  commandHost.setCheck = [](void*, int id, int on) { checks.emplace_back(id, on); };
  commandHost.refresh = [](void*, int what) { refreshes.push_back(what); };
  DispatchCommand(CMD_REPEAT);
  DispatchCommand(CMD_TIME_REMAINING);
  DispatchCommand(CMD_EXTRA_HIGH_QUALITY);
  // The two time displays exclude each other, so choosing one reports two checks: three commands
  // make four checks, but only two refreshes.
  EXPECT_EQ(checks, (std::vector<std::pair<int, int>>{{CMD_REPEAT, 1},
                                                      {CMD_TIME_ELAPSED, 0},
                                                      {CMD_TIME_REMAINING, 1},
                                                      {CMD_EXTRA_HIGH_QUALITY, 1}}));
  EXPECT_EQ(refreshes, (std::vector<int>{REFRESH_REPEAT, REFRESH_INDICATORS}));
  EXPECT_EQ(settings.timeRemaining, 1);
}

TEST_F(CommandTest, LaterWindowsGoToOnePlace) {
  static std::vector<int> asked;
  asked.clear();
  commandHost.laterWindow = [](void*, int id) {
    asked.push_back(id);
    // Stands for a dialog that was cancelled.
    return -1;
  };
  fake.playing = 1;
  for (int id : {CMD_EQ_WINDOW, CMD_EDITOR_WINDOW, CMD_PREFERENCES, CMD_ABOUT, CMD_JUMP_TO_TIME,
                 CMD_JUMP_TO_FILE, CMD_VIS_SETUP})
    DispatchCommand(id);
  // The last command asks for the preferences window instead of one of its own, and the start page
  // it leaves is 2.
  EXPECT_EQ(asked, (std::vector<int>{CMD_EQ_WINDOW, CMD_EDITOR_WINDOW, CMD_PREFERENCES, CMD_ABOUT,
                                     CMD_JUMP_TO_TIME, CMD_JUMP_TO_FILE, CMD_PREFERENCES}));
  EXPECT_EQ(preferencesStartPage, 2);
  EXPECT_EQ(fake.seekFrame, -1);  // a cancelled jump changes nothing
}

}  // namespace
}  // namespace plovex
