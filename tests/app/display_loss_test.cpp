// The window player's end when its display goes away, driven by Qt's own messages: what is loaded
// is saved before playback stops, the line is said before the stop, and an exit() met during the
// stop (Xlib's, on the broken connection) still ends with the player's status, not under the
// running threads' destructors.
#include "app/display_loss.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"

namespace plovex {
namespace {

// In the death test's child: a player whose stop meets the broken connection again.
[[noreturn]] void LoseTheDisplay(const char* qtMessage, bool loaded, bool stopExits,
                                 int saveResult) {
  int argc = 1;
  char name[] = "plovex";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  WatchForDisplayLoss(
      [saveResult](std::string* failure) {
        std::fputs("[saved]", stderr);
        if (saveResult != 0) *failure = "Could not save the playlist to /x/Plovex.pl:\nDenied\n";
        return saveResult;
      },
      [stopExits] {
        std::fputs("[stopped]", stderr);
        if (stopExits) std::exit(1);
      });
  DisplayLossSaves(loaded);
  qWarning("%s", qtMessage);
  std::_Exit(99);  // not reached
}

TEST(DisplayLoss, SavesThenSaysThenStopsAndEndsWithItsStatus) {
  const char* broke = "The X11 connection broke (error 1). Did the X11 server die?";
  EXPECT_EXIT(LoseTheDisplay(broke, true, false, 0), testing::ExitedWithCode(EXIT_DISPLAY_LOST),
              "^\\[saved\\]plovex: the connection to the display was lost \\(The X11 connection "
              "broke \\(error 1\\)\\. Did the X11 server die\\?\\); the settings and the playlist "
              "are saved and the player ends\\.\n\\[stopped\\]$");
  // Xlib's exit() inside the stop.
  EXPECT_EXIT(LoseTheDisplay("The X11 connection broke: I/O error (code 1)", true, true, 0),
              testing::ExitedWithCode(EXIT_DISPLAY_LOST),
              "are saved and the player ends\\.\n\\[stopped\\]$");
  // Not loaded yet (or saved by the normal exit already): nothing is written, nothing stopped.
  EXPECT_EXIT(LoseTheDisplay(broke, false, false, 0), testing::ExitedWithCode(EXIT_DISPLAY_LOST),
              "^plovex: the connection to the display was lost \\(.*\\); the player ends\\.\n$");
  // A failed save is said as such.
  EXPECT_EXIT(LoseTheDisplay(broke, true, false, 1), testing::ExitedWithCode(EXIT_DISPLAY_LOST),
              "; Could not save the playlist to /x/Plovex\\.pl: Denied; the player ends\\.\n");
}

[[noreturn]] void OrdinaryWarning() {
  int argc = 1;
  char name[] = "plovex";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  WatchForDisplayLoss([](std::string*) { return 0; }, [] {});
  DisplayLossSaves(true);
  qWarning("an ordinary warning");
  std::fflush(stderr);
  _exit(0);
}

TEST(DisplayLoss, OtherMessagesPassThrough) {
  EXPECT_FALSE(IsDisplayLossMessage("QXcbConnection: XCB error: 3 (BadWindow)"));
  EXPECT_TRUE(IsDisplayLossMessage("The X11 connection broke: I/O error (code 1)"));
  EXPECT_EXIT(OrdinaryWarning(), testing::ExitedWithCode(0), "an ordinary warning");
}

}  // namespace
}  // namespace plovex
