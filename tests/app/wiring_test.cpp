// The one place where the seams meet: every required piece is checked at start-up, and what is
// wired is what the subsystems then call.
#include "app/wiring.h"

#include <gtest/gtest.h>

#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/player_control.h"
#include "engine/engine_shell.h"
#include "engine/plugin_host.h"
#include "engine/stream_source.h"
#include "playlist/playlist_events.h"
#include "remote/remote_control.h"

namespace plovex {
namespace {

// Holds silent versions of the three pieces that CorePieces leaves to the front end. All() hands
// out pointers to the members, so a Pieces must outlive the wiring made from it.
struct Pieces {
  SilentEngineShell shell;
  SilentCommandWindow commands;
  SilentRemoteFrontEnd remote;
  PlayerPieces All() {
    PlayerPieces p = CorePieces();
    p.shell = &shell;
    p.commands = &commands;
    p.remote = &remote;
    return p;
  }
};

TEST(WiringDeathTest, AMissingRequiredPieceEndsTheStartNamingIt) {
  // The threadsafe style starts the test program afresh for each death test instead of only
  // forking, so threads already running cannot upset the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    void (*drop)(PlayerPieces&);
    const char* message;
  };
  const Case cases[] = {
      {[](PlayerPieces& p) { p.shell = nullptr; }, "missing the engine's view of the shell"},
      {[](PlayerPieces& p) { p.commands = nullptr; },
       "missing the window of the command dispatcher"},
      {[](PlayerPieces& p) { p.remote = nullptr; }, "missing the front end of the remote requests"},
      {[](PlayerPieces& p) { p.transport = nullptr; }, "missing the player's transport"},
      {[](PlayerPieces& p) { p.list = nullptr; }, "missing the player's playlist control"},
      {[](PlayerPieces& p) { p.adding = nullptr; }, "missing the player's adding"},
      {[](PlayerPieces& p) { p.playlistEvents = nullptr; }, "missing the playlist events"},
  };
  for (const Case& c : cases) {
    // A fresh, complete set for each row, so that exactly one piece is missing and the message can
    // only be about that one.
    Pieces pieces;
    PlayerPieces p = pieces.All();
    c.drop(p);
    // WirePlayer runs in the child process, so the wiring of this process stays as it was.
    EXPECT_DEATH(WirePlayer(p), c.message);
  }
}

TEST(Wiring, EveryPieceIsWhatItsSubsystemCalls) {
  struct Remote : SilentRemoteFrontEnd {
    int forwarded = 0;
    // Returns 1 on the first call, which tells this object's answer from the 0 of the silent
    // default.
    int32_t SendToMain(uint32_t, uint64_t, int64_t) override { return ++forwarded; }
  };
  struct Window : SilentCommandWindow {
    int destroyed = 0;
    void DestroyWindow() override { ++destroyed; }
  };
  Pieces pieces;
  Remote remote;
  Window window;
  PlayerPieces p = pieces.All();
  p.remote = &remote;
  p.commands = &window;
  WirePlayer(p);
  // Addresses are compared, so the subsystem must use the very object that was wired, not an equal
  // one.
  EXPECT_EQ(&Shell(), &pieces.shell);
  EXPECT_EQ(&Transport(), p.transport);
  EXPECT_EQ(&ListControl(), p.list);
  EXPECT_EQ(&Adding(), p.adding);
  EXPECT_EQ(&CurrentPlaylistEvents(), p.playlistEvents);
  EXPECT_EQ(&CurrentPluginHost(), p.plugins);
  EXPECT_EQ(&CurrentStreamSource(), p.streamSource);
  EXPECT_TRUE(HaveStreamSource()) << "both front ends play network streams";
  // The exit command must arrive at the wired window as DestroyWindow, which only counts here.
  DispatchCommand(CMD_EXIT);
  EXPECT_EQ(window.destroyed, 1);
  RemoteRequest r;
  r.message = WM_COMMAND;
  EXPECT_EQ(HandleRemoteRequest(r), 1);
  // Must come before the test ends: the subsystems still point at the local objects, which are
  // destroyed on return.
  UnwirePlayer();
  EXPECT_FALSE(HaveStreamSource());
  EXPECT_EQ(HandleRemoteRequest(r), 0) << "the silent defaults are back";
}

}  // namespace
}  // namespace plovex
