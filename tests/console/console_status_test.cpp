// The terminal front end's status line, key decoding and the title key sequence.
#include "console/console_status.h"

#include <gtest/gtest.h>

namespace plovex {
namespace {

TEST(ConsoleStatus, LineShowsStateEntryTimesRatesAndProgress) {
  ConsoleStatus s;
  s.state = 1;
  s.title = "3. Artist - Title";
  s.elapsedSeconds = 60;
  s.totalSeconds = 240;
  s.kbps = 128;
  s.khz = 44;
  std::string line = FormatStatusLine(s, 100);
  EXPECT_EQ(line.size(), 100u);
  EXPECT_EQ(line.rfind("Playing  3. Artist - Title", 0), 0u) << line;
  EXPECT_NE(line.find("01:00/04:00"), std::string::npos) << line;
  EXPECT_NE(line.find("128 kbps 44 kHz"), std::string::npos) << line;
  EXPECT_NE(line.find("[=====---------------]"), std::string::npos) << line;  // a quarter

  s.state = 3;
  EXPECT_EQ(FormatStatusLine(s, 100).rfind("Paused ", 0), 0u);
  s.state = 0;
  s.totalSeconds = -1;  // a stream
  line = FormatStatusLine(s, 100);
  EXPECT_NE(line.find("01:00/--:--"), std::string::npos) << line;
  EXPECT_NE(line.find("[--------------------]"), std::string::npos) << line;
}

TEST(ConsoleStatus, LongTitlesAreCutToTheWidthWithoutBreakingCharacters) {
  ConsoleStatus s;
  s.title = "1. " + std::string(50, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9" + std::string(100, 'y');
  s.totalSeconds = 3600;
  s.elapsedSeconds = 3600;
  for (int width : {40, 80, 120}) {
    std::string line = FormatStatusLine(s, width);
    size_t columns = 0;
    for (unsigned char c : line) columns += (c & 0xc0) != 0x80;
    EXPECT_EQ(columns, static_cast<size_t>(width)) << line;
    EXPECT_NE(line.find("60:00/60:00"), std::string::npos) << line;
  }
  EXPECT_EQ(FormatConsoleTime(3599), "59:59");

  // A terminal narrower than the fixed parts gets a line that still fits, so that it never wraps
  // and scrolls with every update.
  s.state = 1;
  for (int width : {0, 7, 20, 29, 39}) {
    std::string line = FormatStatusLine(s, width);
    EXPECT_EQ(line.size(), static_cast<size_t>(width)) << line;
    EXPECT_EQ(line, FormatStatusLine(s, 40).substr(0, static_cast<size_t>(width)));
  }
  EXPECT_EQ(FormatStatusLine(s, 20), "Playing    60:00/60:");
}

// Tags are bytes from the file: escape sequences, returns and bells in them must not reach the
// terminal (a tag could clear the screen, set the window title or break the line), nor C1
// controls such as the Windows quote bytes read as Latin-1; letters of any script pass.
TEST(ConsoleStatus, TextFromFilesCannotControlTheTerminal) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"1. Plain - Title", "1. Plain - Title"},
      {"Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5",
       "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5"},
      {"Evil\x1b[2J\x1b]0;title\x07", "Evil?[2J?]0;title?"},
      {"line\rover\nnext\ttab\x7f", "line?over?next?tab?"},
      {"Don\xc2\x92t \xc2\x9b"
       "6n",
       "Don?t ?6n"},                                              // C1 controls, U+0092 and CSI
      {"raw \x9b\xff\xc3 end", "raw ??? end"},                    // bytes that are not UTF-8
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "?? ??? ????"},  // overlong, surrogate, too high
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalText(c.in), c.out) << c.in;

  ConsoleStatus s;
  s.state = 1;
  s.title = "1. Evil\x1b[2J\r\n";
  const std::string line = FormatStatusLine(s, 80);
  EXPECT_EQ(line.find_first_of("\x1b\r\n"), std::string::npos) << line;
  EXPECT_EQ(line.rfind("Playing  1. Evil?[2J??", 0), 0u) << line;
  EXPECT_EQ(line.size(), 80u);
}

TEST(ConsoleStatus, KeysAndTheirCommands) {
  struct Case {
    std::string input;
    size_t used;
    int key;
    uint32_t command;
  } cases[] = {
      {"z", 1, 'z', 40044},
      {"x", 1, 'x', 40045},
      {"c", 1, 'c', 40046},
      {"V", 1, 'V', 40047},
      {"b", 1, 'b', 40048},
      {"r", 1, 'r', 40022},
      {"s", 1, 's', 40023},
      {"\x1b[A", 3, CONSOLE_KEY_UP, 40058},
      {"\x1b[B", 3, CONSOLE_KEY_DOWN, 40059},
      {"\x1bOC", 3, CONSOLE_KEY_RIGHT, 40060},
      {"\x1b[1;2D", 6, CONSOLE_KEY_LEFT, 40061},
      {"\x1b[5~", 4, CONSOLE_KEY_NONE, 0},
      {"\x1bq", 1, CONSOLE_KEY_ESCAPE, 0},
      {"\x1b[", 0, CONSOLE_KEY_NONE, 0},
      {"\r", 1, '\n', 0},
      {"q", 1, 'q', 0},
  };
  for (const Case& c : cases) {
    int key = -1;
    EXPECT_EQ(DecodeConsoleKey(c.input, &key), c.used) << c.input;
    EXPECT_EQ(key, c.key) << c.input;
    EXPECT_EQ(ConsoleKeyCommand(key), c.command) << c.input;
  }
}

}  // namespace
}  // namespace plovex
