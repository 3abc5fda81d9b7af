// The command table, the accelerator tables, the main menu and the dispatcher's rules, against a
// small playlist and engine of the test's own.
#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/engine_player.h"
#include "commands/player_control.h"
#include "commands/window_registry.h"
#include "engine/engine_shell.h"
#include "engine/plugin_host.h"
#include "engine/stream_source.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/commands/player_wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace plovex {
namespace {

// An engine that records what the commands do; the playlist behind it is the real one.
struct FakePlayer {
  int playing = 0;
  int paused = 0;
  int starting = 0;
  // Volume and seek position start at -1, a value the tests never expect from a command, so -1
  // afterwards means that no call arrived.
  int volumeSet = -1;
  int seekFrame = -1;
  int outputMs = 0;
  // 100 seconds and 1000 frames make ten frames a second, the scale behind every seek expected
  // below: 15 s is frame 150.
  int length = 100;
  int frames = 1000;
  std::vector<std::string> log;  // "play NAME", "stop", ...
};
// The one record shared by FakeControl, which writes it, and the tests, which also preset it to
// fake a playing or connecting engine.
FakePlayer fake;

// The playlist's entries by their names.
void SetList(const std::vector<std::string>& names) {
  PlaylistClear();
  for (const std::string& n : names) PlaylistAppend(n, n, -1);
  // The first entry becomes current, so a test that needs another starting point has to select it
  // after this call.
  PlaylistSetCurrent(0);
}
std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (const PlaylistEntry& e : playlist.entries) out.emplace_back(PlaylistFileNamePart(e.file));
  return out;
}

// The real player control with the engine replaced: the playlist, its navigation and the
// shell's buffers are the program's own.
class FakeControl : public EnginePlayer {
 public:
  void Play() override {
    // With an empty list neither the state nor the log changes, so a logged play also proves that
    // there was an entry to play.
    if (PlaylistCount() == 0) return;
    fake.playing = 1;
    fake.paused = 0;
    std::string file;
    PlaylistGetCurrent(&file, nullptr);
    fake.log.push_back("play " + std::string(PlaylistFileNamePart(file)));
  }
  void Stop() override {
    // The stop is logged even when nothing plays, so the log shows each call that arrives.
    // Clearing the flag here also means that code asking Playing() after a stop gets 0.
    fake.playing = 0;
    fake.log.push_back("stop");
  }
  void Pause() override { fake.paused = 1, fake.log.push_back("pause"); }
  void Unpause() override { fake.paused = 0, fake.log.push_back("unpause"); }
  void RequestSeek(int f) override { fake.seekFrame = f; }
  int OutputTimeMs() override { return fake.outputMs; }
  void SetVolume(int v) override { fake.volumeSet = v; }
  int Playing() override { return fake.playing; }
  int Paused() override { return fake.paused; }
  int Starting() override { return fake.starting; }
  int LengthSeconds() override { return fake.length; }
  int TotalFrames() override { return fake.frames; }
  int OutputFailed() override { return 0; }
};
// It adds no fields of its own; what its overrides record lives in fake, so replacing fake resets
// them.
FakeControl fakeControl;

// The window the dispatcher serves, recorded.
struct RecordingWindow : SilentCommandWindow {
  int opened = 0;
  // Checks and refreshes are kept in order of arrival, because the tests compare whole sequences
  // and not just the final state.
  std::vector<std::pair<int, int>> checks;
  std::vector<int> refreshes;
  std::vector<int> missing;  // commands without a registered window
  void OpenFiles() override { ++opened; }
  void SetCheck(int id, int on) override { checks.emplace_back(id, on); }
  void Refresh(int what) override { refreshes.push_back(what); }
  void NoWindowFor(int id) override { missing.push_back(id); }
};

// Gives each test the list a, b, c with the first entry current, default settings and nothing
// recorded. The settings, playlist, registry and controls are global, so a test that changes other
// global state has to put it back itself.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakePlayer();
    settings = DefaultSettings();
    SetList({"a.mp3", "b.mp3", "c.mp3"});
    // Set again after the list is built, so that the test starts from defaults even if filling the
    // list touched the settings.
    settings = DefaultSettings();
    window = RecordingWindow();
    SetCommandWindow(&window);
    WirePlayerControlForTest(&fakeControl);
    ClearSecondaryWindows();
    CurrentShellTexts().currentFile.clear();
  }
  void TearDown() override {
    // The dispatcher was given the address of this fixture's member, so it has to let go before
    // the fixture is destroyed.
    SetCommandWindow(nullptr);
    UnwirePlayerControlForTest();
    ClearSecondaryWindows();
    PlaylistClear();
  }
  RecordingWindow window;
};

TEST_F(CommandTest, AcceleratorTablesHoldTheirKeys) {
  std::set<std::pair<int, int>> keys;
  for (const Accelerator& a : ACCELERATORS_MAIN) {
    EXPECT_NE(FindCommand(a.command), nullptr) << a.command;
    // insert() reports false for a pair already present. A lookup returns one command, so of two
    // entries with the same key and modifiers one could never be reached.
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
  // Modifiers have to match exactly: X alone, with Shift and with Ctrl are three commands, and Q
  // without modifiers gives 0, the answer for no match.
  for (auto& c : cases)
    EXPECT_EQ(FindAccelerator(ACCELERATORS_MAIN, 50, c.key, c.mods), c.command) << c.key;
  EXPECT_EQ(FindAccelerator(ACCELERATORS_OTHER, 3, 'E', ACCEL_ALT), CMD_EDITOR_WINDOW);
  EXPECT_EQ(FindAccelerator(ACCELERATORS_OTHER, 3, 'G', ACCEL_ALT), CMD_EQ_WINDOW);
  EXPECT_EQ(FindAccelerator(ACCELERATORS_OTHER, 3, VK_TAB, ACCEL_CONTROL), CMD_CYCLE_WINDOWS);
  // Plain X is a command in the main table but finds nothing in this one.
  EXPECT_EQ(FindAccelerator(ACCELERATORS_OTHER, 3, 'X', 0), 0);
}

TEST_F(CommandTest, MainMenuHasOptionsNinthAndEveryItemIsACommandWithText) {
  // Fatal on purpose, since the next lines index the menu at this position.
  ASSERT_GT(MAIN_MENU_COUNT, MAIN_MENU_OPTIONS_INDEX);
  EXPECT_STREQ(MAIN_MENU[MAIN_MENU_OPTIONS_INDEX].text, "&Options");
  EXPECT_NE(MAIN_MENU[MAIN_MENU_OPTIONS_INDEX].submenu, nullptr);
  // A std::function, so that the lambda can call itself through the captured reference. Items with
  // a submenu are descended into, and items with neither submenu nor id are passed over.
  std::function<void(const MenuItem*, size_t)> walk = [&](const MenuItem* m, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (m[i].submenu) {
        walk(m[i].submenu, m[i].submenuCount);
      } else if (m[i].id) {
        const CommandInfo* c = FindCommand(m[i].id);
        // Inside the lambda a fatal failure returns only from the current menu level, which is
        // enough to keep the null pointer from being read below.
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c->menuText, nullptr) << m[i].id;
      }
    }
  };
  walk(MAIN_MENU, MAIN_MENU_COUNT);
  EXPECT_EQ(FindCommand(CMD_EXIT)->menuText, std::string("E&xit"));
}

// The commands really run, in table order and on one fixture, so each meets the state left by
// those before it. Only the return value is checked: 1 for handled, 0 for not.
TEST_F(CommandTest, EveryTableIdIsHandledAndOthersAreNot) {
  for (size_t i = 0; i < COMMAND_COUNT; ++i) {
    int id = COMMAND_TABLE[i].id;
    if (id == CMD_STOP_FADEOUT) continue;  // sleeps 1.8 s while playing; nothing plays here
    EXPECT_EQ(DispatchCommand(id), id == CMD_PREVIOUS_REMOTE ? 0 : 1) << id;
  }
  EXPECT_EQ(DispatchCommand(40146), 0);  // Shift+pause
  EXPECT_EQ(DispatchCommand(40156), 0);
  EXPECT_EQ(DispatchCommand(40157), 0);
}

TEST_F(CommandTest, NextAndPreviousAtTheEndsOfTheList) {
  PlaylistSetCurrent(2);
  DispatchCommand(CMD_NEXT);
  EXPECT_TRUE(fake.log.empty());  // repeat off: nothing
  settings.repeat = 1;
  DispatchCommand(CMD_NEXT);
  EXPECT_EQ(playlist.current, 0);
  EXPECT_EQ(fake.log, std::vector<std::string>{"stop"});  // not playing: only the refresh
  fake.log.clear();
  // The fake's Stop clears this flag, yet a play is expected after the stop, so whether to play on
  // has to be settled before stopping.
  fake.playing = 1;
  DispatchCommand(CMD_PREVIOUS);  // first entry, repeat on: the last one plays
  EXPECT_EQ(playlist.current, 2);
  EXPECT_EQ(fake.log, (std::vector<std::string>{"stop", "play c.mp3"}));
}

TEST_F(CommandTest, PlayOpensFilesWhenTheListIsEmpty) {
  // A reference and not a copy, so the later checks see the counter as it grows.
  const int& opened = window.opened;
  SetList({});
  DispatchCommand(CMD_PLAY);
  EXPECT_EQ(opened, 1);
  SetList({"x.mp3"});
  DispatchCommand(CMD_PLAY);
  EXPECT_EQ(fake.log.back(), "play x.mp3");
  DispatchCommand(CMD_PAUSE);
  EXPECT_EQ(fake.paused, 1);
  DispatchCommand(CMD_PLAY);  // paused: play unpauses
  EXPECT_EQ(fake.log.back(), "unpause");
  // Unlike CMD_PLAY, this asks for files even though the list has an entry.
  DispatchCommand(CMD_PLAY_OPEN_FILES);
  EXPECT_EQ(opened, 2);
}

TEST_F(CommandTest, VolumeStepsStopAtTheirEnds) {
  // The volume runs from 0 to 255 in steps of one, and a change reaches both the setting and the
  // player.
  settings.volume.Set(50);
  DispatchCommand(CMD_VOLUME_UP);
  EXPECT_EQ(settings.volume, 51);
  EXPECT_EQ(fake.volumeSet, 51);
  settings.volume.Set(1);
  DispatchCommand(CMD_VOLUME_DOWN);
  EXPECT_EQ(settings.volume, 0);
  settings.volume.Set(255);
  // Forget the value sent by the earlier steps, so that -1 below proves that a step at the top
  // sends nothing to the player.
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
  DispatchCommand(CMD_BACK_5S_MENU);
  EXPECT_EQ(fake.seekFrame, 0);  // before the start: frame 0
  // The seeks go through RequestSeek alone; the track is neither stopped nor started again.
  EXPECT_EQ(fake.log, std::vector<std::string>{});
}

TEST_F(CommandTest, StopWhenStoppedDoesNothingButEndsAStartInProgress) {
  DispatchCommand(CMD_STOP);
  EXPECT_TRUE(fake.log.empty());
  // Playing stays 0 here, so the stop below can only come from the starting state.
  fake.starting = 1;  // a stream connecting: nothing plays yet
  DispatchCommand(CMD_STOP);
  EXPECT_EQ(fake.log, std::vector<std::string>{"stop"});
}

TEST_F(CommandTest, EndOfTrackInAOneEntryList) {
  SetList({"only.mp3"});
  fake.playing = 1;
  HandleEndOfTrack();
  EXPECT_EQ(fake.log, std::vector<std::string>{"stop"});
  settings.repeat = 1;
  fake.log.clear();
  // The first call's stop has already set playing to 0, so the replay with repeat on does not
  // depend on that flag.
  HandleEndOfTrack();
  EXPECT_EQ(fake.log, (std::vector<std::string>{"stop", "play only.mp3"}));
}

TEST_F(CommandTest, DroppedFilesReplaceAndPlayOrAppendWithShift) {
  fake.playing = 1;
  // The second argument stands for Shift: true appends, making three entries four, and false
  // replaces the list and plays its first new file.
  HandleDroppedFiles({"d.mp3"}, true);
  EXPECT_EQ(Names().size(), 4u);
  EXPECT_TRUE(fake.log.empty());  // playback not interrupted
  HandleDroppedFiles({"e.mp3", "f.mp3"}, false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"e.mp3", "f.mp3"}));
  EXPECT_EQ(fake.log.back(), "play e.mp3");
}

TEST_F(CommandTest, TogglesSetTheirChecks) {
  const auto& checks = window.checks;
  const auto& refreshes = window.refreshes;
  DispatchCommand(CMD_REPEAT);
  DispatchCommand(CMD_TIME_REMAINING);
  DispatchCommand(CMD_EXTRA_HIGH_QUALITY);
  // The two time modes exclude each other, so choosing one clears the other's check before setting
  // its own; the order is part of the expectation.
  EXPECT_EQ(checks, (std::vector<std::pair<int, int>>{{CMD_REPEAT, 1},
                                                      {CMD_TIME_ELAPSED, 0},
                                                      {CMD_TIME_REMAINING, 1},
                                                      {CMD_EXTRA_HIGH_QUALITY, 1}}));
  EXPECT_EQ(refreshes, (std::vector<int>{REFRESH_REPEAT, REFRESH_INDICATORS}));
  EXPECT_EQ(settings.timeRemaining, 1);
}

// A secondary window of the tests: counts its opens and closes, answers a dialog result.
struct TestWindow : SecondaryWindow {
  int opens = 0, closes = 0, result = 0;
  int Open() override {
    ++opens;
    return result;
  }
  void Close() override { ++closes; }
};

TEST_F(CommandTest, SecondaryWindowsRunThroughTheRegistry) {
  // The registry is handed the addresses of these locals, so they have to live through every
  // dispatch below.
  TestWindow eq, about, jumpTime, jumpFile, prefs;
  // The member pointer ties the window to its setting, which makes the command a toggle. The
  // entries below name no setting, and the ones dispatched twice open both times.
  RegisterSecondaryWindow({CMD_EQ_WINDOW, &eq, &Settings::eqShown, true, MAIN_BUTTON_EQ});
  RegisterSecondaryWindow({CMD_ABOUT, &about});
  RegisterSecondaryWindow({CMD_JUMP_TO_TIME, &jumpTime});
  RegisterSecondaryWindow({CMD_JUMP_TO_FILE, &jumpFile});
  RegisterSecondaryWindow({CMD_PREFERENCES, &prefs});

  // A window with a setting toggles, and its check mark and button follow.
  DispatchCommand(CMD_EQ_WINDOW);
  EXPECT_EQ(eq.opens, 1);
  EXPECT_EQ(settings.eqShown, 1);
  EXPECT_EQ(WindowButtonLit(MAIN_BUTTON_EQ), 1);
  EXPECT_EQ(SecondaryWindowCheck(CMD_EQ_WINDOW), 1);
  DispatchCommand(CMD_EQ_WINDOW);
  EXPECT_EQ(eq.closes, 1);
  EXPECT_EQ(settings.eqShown, 0);
  EXPECT_EQ(window.checks,
            (std::vector<std::pair<int, int>>{{CMD_EQ_WINDOW, 1}, {CMD_EQ_WINDOW, 0}}));
  EXPECT_EQ(window.refreshes, (std::vector<int>{REFRESH_WINDOW_BUTTONS, REFRESH_WINDOW_BUTTONS}));
  // The window closed by the user tells the registry the same way.
  DispatchCommand(CMD_EQ_WINDOW);
  SecondaryWindowShown(CMD_EQ_WINDOW, false);
  EXPECT_EQ(settings.eqShown, 0);
  EXPECT_EQ(WindowButtonLit(MAIN_BUTTON_EQ), 0);

  // Dialogs open every time; the setup commands choose the preferences' page first.
  DispatchCommand(CMD_ABOUT);
  DispatchCommand(CMD_ABOUT);
  EXPECT_EQ(about.opens, 2);
  DispatchCommand(CMD_VIS_SETUP);
  EXPECT_EQ(prefs.opens, 1);
  EXPECT_EQ(preferencesStartPage, 2);
  DispatchCommand(CMD_PLUGIN_SETUP);
  EXPECT_EQ(preferencesStartPage, 7);

  // The jump dialogs' results become a seek and a jump; a cancelled one changes nothing.
  fake.playing = 1;
  jumpTime.result = -1;
  DispatchCommand(CMD_JUMP_TO_TIME);
  // Still the value from SetUp: a result of -1 means cancelled and requests no seek.
  EXPECT_EQ(fake.seekFrame, -1);
  jumpTime.result = 20500;  // whole seconds count: 20 s of a 100 s, 1000-frame track
  DispatchCommand(CMD_JUMP_TO_TIME);
  // 20 s at ten frames a second is frame 200; keeping the half second would have given 205.
  EXPECT_EQ(fake.seekFrame, 200);
  // The result is a zero-based playlist index, so 2 selects the third entry, c.mp3.
  jumpFile.result = 2;
  DispatchCommand(CMD_JUMP_TO_FILE);
  EXPECT_EQ(playlist.current, 2);
  EXPECT_EQ(fake.log.back(), "play c.mp3");

  // A command whose window is not registered is reported to the window, and nothing opens.
  DispatchCommand(CMD_EDITOR_WINDOW);
  CurrentShellTexts().currentFile = "a.mp3";
  DispatchCommand(CMD_FILE_INFO);
  EXPECT_EQ(window.missing, (std::vector<int>{CMD_EDITOR_WINDOW, CMD_FILE_INFO}));
  EXPECT_EQ(WindowButtonLit(MAIN_BUTTON_EDITOR), 0);
}

TEST_F(CommandTest, RestoreOpensTheWindowsThatWereShown) {
  TestWindow eq, editor;
  RegisterSecondaryWindow({CMD_EQ_WINDOW, &eq, &Settings::eqShown, true, MAIN_BUTTON_EQ});
  RegisterSecondaryWindow(
      {CMD_EDITOR_WINDOW, &editor, &Settings::editorShown, true, MAIN_BUTTON_EDITOR});
  settings.eqShown = 0;
  settings.editorShown = 1;
  // Opens only windows whose setting is 1 and leaves that setting at 1; going through the toggle
  // would have switched it off.
  RestoreSecondaryWindows();
  EXPECT_EQ(eq.opens, 0);
  EXPECT_EQ(editor.opens, 1);
  EXPECT_EQ(settings.editorShown, 1);
  EXPECT_EQ(WindowButtonLit(MAIN_BUTTON_EDITOR), 1);
}

TEST_F(CommandTest, VisPluginCommandGoesToThePluginHost) {
  struct Host : SilentPluginHost {
    int toggles = 0;
    void ToggleVisPlugin() override { ++toggles; }
  } host;
  SetPluginHost(&host);
  DispatchCommand(CMD_VIS_PLUGIN);
  // The host is a local of this test and TearDown does not detach it, so it has to be detached
  // before it goes out of scope.
  SetPluginHost(nullptr);
  EXPECT_EQ(host.toggles, 1);
}

}  // namespace
}  // namespace plovex
