// The remote-control requests on their own, against the real playlist and a recorded engine.
#include "remote/remote_control.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "commands/command_table.h"
#include "commands/player_control.h"
#include "platform/protocol.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/commands/player_wiring.h"

namespace plovex {
namespace {

// The engine and the main window as the requests see them, recorded.
struct FakeEngine : SilentTransportControl,
                    SilentPlaylistControl,
                    SilentAddControl,
                    SilentRemoteFrontEnd {
  // The tests set these fields by hand and the overrides below hand them straight back, so the
  // engine is in whatever state a test last wrote. Even Play() does not turn playing on.
  bool playing = false;
  bool paused = false;
  bool stream = false;
  int32_t outputMs = 0;
  int32_t totalFrames = 0;
  int32_t lengthSeconds = 0;
  std::vector<int32_t> seeks;
  int plays = 0;
  std::vector<uint32_t> forwarded;

  int Playing() override { return playing; }
  int Paused() override { return paused; }
  int IsStream() override { return stream; }
  int OutputTimeMs() override { return outputMs; }
  int TotalFrames() override { return totalFrames; }
  int LengthSeconds() override { return lengthSeconds; }
  // Only records the frame. outputMs stays put, so the list shows exactly which seeks got through
  // and in what order.
  void RequestSeek(int frame) override { seeks.push_back(frame); }
  void Play() override { ++plays; }
  // Keeps one number per call: the command id for WM_COMMAND, the message number for anything
  // else. One list can then show both what was forwarded and in what order, but the wParam of
  // other messages is lost.
  int32_t SendToMain(uint32_t m, uint64_t w, int64_t) override {
    forwarded.push_back(m == WM_COMMAND ? static_cast<uint32_t>(w) : m);
    return 0;
  }
};

// The settings, playlist, remote state and working directory belong to the whole process, so SetUp
// resets or saves them before every test.
class RemoteControlTest : public ::testing::Test {
 protected:
  FakeEngine engine;
  std::filesystem::path dir;
  std::string savedCwd;

  void SetUp() override {
    settings = DefaultSettings();
    // The files made below hold a single byte and no audio, so there is no info in them to read.
    settings.readInfoOnLoad = 0;
    PlaylistClear();
    // A name left half collected by one test would otherwise run into the first name of the next.
    remoteControlState = RemoteControlState();
    WirePlayerControlForTest(&engine);
    SetRemoteFrontEnd(&engine);
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/plovex-rc-XXXXXX";
    dir = mkdtemp(pattern);
    for (const char* name : {"a.mp3", "b.mp3"}) std::ofstream(dir / name) << "x";
    savedCwd = std::filesystem::current_path();
  }
  void TearDown() override {
    // Leave the directory before it is removed: from a deleted working directory, current_path()
    // in the next SetUp would throw.
    std::filesystem::current_path(savedCwd);
    std::filesystem::remove_all(dir);
    // The engine is a member of the fixture and dies with it, so the global pointers to it must go
    // first.
    UnwirePlayerControlForTest();
    SetRemoteFrontEnd(nullptr);
    PlaylistClear();
  }
  // Takes the code first for easy reading and swaps the two for RemoteUserRequest, which wants the
  // argument before the code.
  static int32_t User(int64_t code, uint64_t arg = 0) { return RemoteUserRequest(arg, code); }
};

TEST_F(RemoteControlTest, StatusPositionAndLength) {
  EXPECT_EQ(User(0), 5890);
  EXPECT_EQ(User(104), 0) << "stopped";
  // The argument of 105 picks the answer: 0 the position in milliseconds, 1 the length in seconds,
  // other values such as 7 give 0.
  EXPECT_EQ(User(105, 0), -1) << "position while stopped";
  EXPECT_EQ(User(105, 1), 0) << "length of an empty list";
  PlaylistAppend((dir / "a.mp3").string(), "a", -1);
  EXPECT_EQ(User(105, 1), -1) << "length not yet known";
  PlaylistSetCurrentLength(120);
  // engine.lengthSeconds is still 0 here, so 120 can only come from the playlist entry.
  EXPECT_EQ(User(105, 1), 120) << "stored length even while stopped";
  engine.playing = true;
  engine.outputMs = 12345;
  EXPECT_EQ(User(104), 1);
  EXPECT_EQ(User(105, 0), 12345);
  EXPECT_EQ(User(105, 7), 0);
  engine.paused = true;
  EXPECT_EQ(User(104), 3);
  for (int64_t code : {107, 108, 4242}) EXPECT_EQ(User(code), 1) << code;
}

TEST_F(RemoteControlTest, SeekRequestsTheFrameForTheTime) {
  EXPECT_EQ(User(106, 60000), -1) << "nothing plays";
  engine.playing = true;
  engine.totalFrames = 4000;
  engine.lengthSeconds = 120;
  // 60000 ms is 60 s, and 60 * 4000 / 120 gives frame 2000.
  EXPECT_EQ(User(106, 60000), 0);
  // The time is cut to whole seconds before it is scaled; scaling the milliseconds would give
  // frame 33.
  EXPECT_EQ(User(106, 999), 0);  // under a second: frame 0
  // A long time in a long track would overflow 32 bits in the product.
  engine.totalFrames = 2000000;
  engine.lengthSeconds = 50000;
  // 40000 s * 2000000 frames is 80,000,000,000, and divided by 50000 s that is frame 1600000.
  EXPECT_EQ(User(106, 40000000), 0);
  EXPECT_EQ(engine.seeks, (std::vector<int32_t>{2000, 0, 1600000}));
  engine.stream = true;
  EXPECT_EQ(User(106, 1000), -1) << "streams cannot seek";
  engine.stream = false;
  engine.lengthSeconds = 0;
  EXPECT_EQ(User(106, 1000), -1) << "no length, no frame to seek to";
  // Still the three accepted seeks: a refused one answers -1 and never reaches the engine.
  EXPECT_EQ(engine.seeks.size(), 3u);
}

TEST_F(RemoteControlTest, ClearAnswersWhetherTheListHadEntries) {
  for (int64_t code : {101, 1101}) {
    EXPECT_EQ(User(code), 0) << "empty list";
    PlaylistAppend((dir / "a.mp3").string(), "a", -1);
    EXPECT_EQ(User(code), 1);
    EXPECT_EQ(PlaylistCount(), 0);
  }
}

TEST_F(RemoteControlTest, NamesSentOneCharacterAtATime) {
  // Starts away from the test directory, so the relative name below resolves only if 103 really
  // changed directory.
  ASSERT_EQ(chdir("/"), 0);
  User(100, 0);  // a zero without characters does nothing
  EXPECT_EQ(PlaylistCount(), 0);
  // The directory, then a relative name, each one character at a time.
  for (char c : dir.string()) EXPECT_EQ(User(103, static_cast<unsigned char>(c)), 1);
  EXPECT_EQ(User(103, 0), 1);
  // The cast keeps a byte above 127 from being sign-extended into a huge argument where char is
  // signed.
  for (char c : std::string("b.mp3")) EXPECT_EQ(User(100, static_cast<unsigned char>(c)), 1);
  EXPECT_EQ(PlaylistCount(), 0) << "nothing before the zero";
  EXPECT_EQ(User(100, 0), 1);
  ASSERT_EQ(PlaylistCount(), 1);
  std::string file, title;
  PlaylistGetEntry(0, &file, &title);
  EXPECT_EQ(file, (dir / "b.mp3").string()) << "resolved in the directory sent by 103";
  EXPECT_TRUE(remoteControlState.nameBuffer.empty());
  EXPECT_FALSE(remoteControlState.nameOpen);

  // A name longer than any path is dropped whole, not cut into a shorter (other) name.
  std::string longName = dir.string() + "/" + std::string(REMOTE_NAME_LIMIT, 'x');
  for (char c : longName) User(100, static_cast<unsigned char>(c));
  // The closing zero answers 1 even for a dropped name, so the count is what shows that nothing
  // was added.
  EXPECT_EQ(User(100, 0), 1);
  EXPECT_EQ(PlaylistCount(), 1);
  for (char c : std::string("b.mp3")) User(100, static_cast<unsigned char>(c));
  User(100, 0);
  // The same file as before makes a second entry: duplicates are kept.
  EXPECT_EQ(PlaylistCount(), 2) << "the next name is collected afresh";
}

TEST_F(RemoteControlTest, RecordsAddAndChangeDirectory) {
  EXPECT_EQ(RemoteCopyData(103, dir.string() + std::string(1, '\0')), 1);
  EXPECT_EQ(std::filesystem::current_path(), dir);
  // The explicit length 6 keeps the closing zero in the record; without it the string would stop
  // before the zero.
  EXPECT_EQ(RemoteCopyData(100, std::string("a.mp3\0", 6)), 1);
  EXPECT_EQ(RemoteCopyData(100, dir.string()), 1) << "a directory adds what is below it";
  EXPECT_EQ(RemoteCopyData(100, "http://radio.example:8000/"), 1);
  EXPECT_EQ(RemoteCopyData(55, "x"), 0);
  // One for a.mp3, two for the directory, one for the address; the unknown record 55 added
  // nothing.
  ASSERT_EQ(PlaylistCount(), 4);
  std::string file, title;
  PlaylistGetEntry(3, &file, &title);
  EXPECT_EQ(file, "http://radio.example:8000/");
}

TEST_F(RemoteControlTest, IdentityOfTheProgramFile) {
  EXPECT_EQ(User(666), 1) << "no record 109 yet";
  std::string own = OwnProgramFile();
  ASSERT_FALSE(own.empty());
  std::string other = own;
  for (char& c : other) c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
  // A path without letters would come through the swap unchanged, and the match below would prove
  // nothing.
  ASSERT_NE(other, own);
  EXPECT_EQ(RemoteCopyData(109, other), 1);
  EXPECT_EQ(User(666), 0) << "the same file in other letter case";
  EXPECT_EQ(RemoteCopyData(109, own + "x"), 1);
  EXPECT_NE(User(666), 0);
  // Request 109 spells the name; 0 at its end and past it.
  std::string spelled;
  for (uint64_t i = 0;; ++i) {
    int32_t c = User(109, i);
    if (c == 0) break;
    spelled += static_cast<char>(c);
  }
  EXPECT_EQ(spelled, own);
  EXPECT_EQ(User(109, 100000), 0);
}

TEST_F(RemoteControlTest, PlayFromStartAndSavePlaylist) {
  // Puts the playlist file that request 120 writes inside the temporary directory.
  settingsFiles = SettingsFileNamesFor((dir / "Plovex.").string());
  EXPECT_EQ(User(120), -1) << "empty list";
  PlaylistAppend((dir / "a.mp3").string(), "a", -1);
  PlaylistAppend((dir / "b.mp3").string(), "b", -1);
  // Index 1 rather than 0, so that the answer below cannot be mistaken for a plain zero.
  PlaylistSetCurrent(1);
  EXPECT_EQ(User(120), 1) << "the current index";
  EXPECT_TRUE(std::filesystem::exists(dir / "Plovex.pl"));
  EXPECT_EQ(User(1102), 1);
  EXPECT_EQ(PlaylistMoveCurrent(0), 0);
  EXPECT_EQ(engine.plays, 1);
}

TEST_F(RemoteControlTest, CommandsGoToTheMainWindow) {
  RemoteRequest r;
  r.message = WM_COMMAND;
  r.wParam = 40046;
  EXPECT_EQ(HandleRemoteRequest(r), 0);
  r.message = WM_SYSCOMMAND;
  r.wParam = 40047;
  HandleRemoteRequest(r);
  r.message = WM_COPYDATA;  // a copy-data message without a record does nothing
  EXPECT_EQ(HandleRemoteRequest(r), 0);
  // A dropped-files message points into the sender's memory: it never reaches the window, which
  // would read a files list at address 1.
  r.message = WM_DROPFILES;
  r.wParam = 1;
  EXPECT_EQ(HandleRemoteRequest(r), 0);
  // The first entry is a command id and the second a message number, as SendToMain records them;
  // the copy-data and dropped-files messages left no entry.
  EXPECT_EQ(engine.forwarded, (std::vector<uint32_t>{40046, WM_SYSCOMMAND}));
}

// A long add answers the Stop and Exit commands only; everything else waits for it to end.
TEST(RemoteDuringAnAdd, OnlyStopAndExitEndAnAdd) {
  // Message and id must both match: the last two rows carry the right id under the wrong message,
  // and CMD_STOP_FADEOUT does not count as a stop.
  struct Case {
    uint32_t message;
    uint64_t wParam;
    bool ends;
  } cases[] = {{WM_COMMAND, CMD_STOP, true},     {WM_COMMAND, CMD_EXIT, true},
               {WM_COMMAND, CMD_PLAY, false},    {WM_COMMAND, CMD_STOP_FADEOUT, false},
               {WM_SYSCOMMAND, CMD_EXIT, false}, {WM_USER, CMD_STOP, false}};
  for (const Case& c : cases) {
    RemoteRequest r;
    r.message = c.message;
    r.wParam = c.wParam;
    EXPECT_EQ(RemoteRequestEndsAdd(r), c.ends) << c.message << " " << c.wParam;
  }
}

}  // namespace
}  // namespace plovex
