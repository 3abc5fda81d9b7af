// The program's options, splitting the command line into names, and the "/ADD" switch.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace plovex {
namespace {

using Names = std::vector<std::string>;

// A bare name runs to the next space. A quote drops the unfinished text before it and takes
// everything up to the closing quote, or to the end of the text when none follows. Whole vectors
// are compared, so a stray empty name fails a row just as a missing one does.
TEST(CommandLine, SplittingTable) {
  struct Case {
    const char* text;
    Names names;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"song.mp3", {"song.mp3"}},
      {"\"/music/My Songs/a b.mp3\"", {"/music/My Songs/a b.mp3"}},    // quoted: one name
      {"/music/My Songs/a b.mp3", {"/music/My", "Songs/a", "b.mp3"}},  // unquoted: split
      {"  a.mp3   b.mp3  ", {"a.mp3", "b.mp3"}},
      {"junk\"/x/y z.mp3\" next.mp3", {"/x/y z.mp3", "next.mp3"}},  // text before a quote dropped
      {"\"a b\"c d", {"a b", "c", "d"}},  // the closing quote ends the name
      {"\"unterminated name", {"unterminated name"}},
      {"\"\" x", {"x"}},  // an empty name adds nothing
      {"http://host:8000/stream a.mp2", {"http://host:8000/stream", "a.mp2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.names) << c.text;
}

TEST(CommandLine, LongTextIsSplitWhole) {
  // Far past the old 264-byte buffer: nothing is cut.
  std::string longName = "/" + std::string(600, 'x') + ".mp3";
  // The text is 916 characters long: a 605-character name in two quotes, 301 spaces and the 8 of
  // last.mp3. The long gap must add no empty names.
  std::string text = "\"" + longName + "\" " + std::string(300, ' ') + "last.mp3";
  EXPECT_EQ(SplitCommandLine(text), (Names{longName, "last.mp3"}));
}

TEST(CommandLine, ArgumentsSurviveTheTextRoundTrip) {
  Names args = {"/music/My Songs/a b.mp3", "plain.mp3", "rel dir/c.mp2"};
  // This holds only if CommandLineText quotes names with spaces: unquoted, these three arguments
  // would come back as six names.
  EXPECT_EQ(SplitCommandLine(CommandLineText(args)), args);
}

TEST(CommandLine, AddSwitch) {
  struct Case {
    const char* text;
    bool addOnly;
    const char* rest;
  } cases[] = {
      {"/ADD a.mp3", true, "a.mp3"},
      {"/add \"b c.mp3\"", true, "\"b c.mp3\""},
      {" /Add a.mp3", true, "a.mp3"},
      {"/ADD", true, ""},
      {"/addons/a.mp3", false, "/addons/a.mp3"},  // a path, not the switch
      {"a.mp3 /ADD", false, "a.mp3 /ADD"},
      {"  /ADD a.mp3", false, "  /ADD a.mp3"},  // only one leading space is allowed
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a row passes only when StripAddSwitch
    // writes the flag, in the false case too.
    bool addOnly = !c.addOnly;
    // The rest keeps its quotes, because SplitCommandLine still has to read them. Without the
    // switch the text comes back untouched, leading spaces included.
    EXPECT_EQ(StripAddSwitch(c.text, &addOnly), c.rest) << c.text;
    EXPECT_EQ(addOnly, c.addOnly) << c.text;
  }
}

TEST(CommandLine, OptionsTable) {
  using O = CommandLineOptions;
  struct Case {
    Names args;
    O::Action action;
    bool enqueue;
    bool console;
    Names names;
    // Empty when no unknown option decided the outcome.
    const char* badOption;
  } cases[] = {
      {{}, O::play, false, false, {}, ""},
      {{"a.mp3", "b c.mp3"}, O::play, false, false, {"a.mp3", "b c.mp3"}, ""},
      {{"--help"}, O::help, false, false, {}, ""},
      {{"-h", "a.mp3"}, O::help, false, false, {"a.mp3"}, ""},
      {{"--version"}, O::version, false, false, {}, ""},
      {{"-V"}, O::version, false, false, {}, ""},
      {{"-V", "--help"}, O::version, false, false, {}, ""},  // the first decides
      {{"--enqueue", "a.mp3"}, O::play, true, false, {"a.mp3"}, ""},
      {{"a.mp3", "-e"}, O::play, true, false, {"a.mp3"}, ""},  // anywhere before "--"
      {{"/ADD", "a.mp3"}, O::play, true, false, {"a.mp3"}, ""},
      {{"/add", "a.mp3"}, O::play, true, false, {"a.mp3"}, ""},
      {{"a.mp3", "/ADD"}, O::play, false, false, {"a.mp3", "/ADD"}, ""},  // only as the first
      {{"--console", "a.mp3"}, O::play, false, true, {"a.mp3"}, ""},
      {{"--list-plugins"}, O::listPlugins, false, false, {}, ""},
      {{"--bogus"}, O::badOption, false, false, {}, "--bogus"},
      {{"-x", "--bogus"}, O::badOption, false, false, {}, "-x"},  // the first is named
      {{"--help", "--bogus"}, O::help, false, false, {}, ""},
      {{"--bogus", "--help"}, O::badOption, false, false, {}, "--bogus"},
      {{"--", "-x", "--help"}, O::play, false, false, {"-x", "--help"}, ""},
      {{"-e", "--", "--"}, O::play, true, false, {"--"}, ""},
      {{"./-x", "-"}, O::play, false, false, {"./-x", "-"}, ""},
      {{"-help"}, O::badOption, false, false, {}, "-help"},
  };
  for (const Case& c : cases) {
    const O o = ParseCommandLine(c.args);
    std::string args;
    // The brackets show where each argument ends: [b c.mp3] is one argument, [b][c.mp3] two.
    for (const std::string& a : c.args) args += "[" + a + "]";
    EXPECT_EQ(o.action, c.action) << args;
    EXPECT_EQ(o.enqueue, c.enqueue) << args;
    EXPECT_EQ(o.console, c.console) << args;
    // Names matter only when the player goes on to play; for the other actions the names column is
    // not compared.
    if (c.action == O::play) {
      EXPECT_EQ(o.names, c.names) << args;
    }
    // Compared in every row, so an unknown option behind a deciding one must leave no trace:
    // --help --bogus gives help and an empty unknownOption.
    EXPECT_EQ(o.unknownOption, c.badOption) << args;
  }
}

// Follows -e through the whole chain: the parser sets enqueue, StartupArguments turns it into a
// leading switch, CommandLineText joins and quotes, then StripAddSwitch and SplitCommandLine undo
// both. A change to the quoting or to the switch on one side alone breaks it.
TEST(CommandLine, EnqueuedNamesReachTheStartUpBehindTheAddSwitch) {
  CommandLineOptions o = ParseCommandLine({"-e", "a b.mp3", "c.mp3"});
  const std::string text = CommandLineText(StartupArguments(o));
  bool addOnly = false;
  EXPECT_EQ(SplitCommandLine(StripAddSwitch(text, &addOnly)), (Names{"a b.mp3", "c.mp3"}));
  EXPECT_TRUE(addOnly);
  // Without -e no switch is put in front, and a name without spaces gets no quotes.
  o = ParseCommandLine({"a.mp3"});
  EXPECT_EQ(CommandLineText(StartupArguments(o)), "a.mp3");
}

TEST(CommandLine, TextsOfTheOptions) {
  const std::string usage = UsageText();
  for (const char* word : {"--help", "-h", "--version", "-V", "--enqueue", "-e", "/ADD",
                           "--console", "--list-plugins", "--  "})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  // Compared whole, closing newline included, so a caller that prints these texts must not add
  // another.
  EXPECT_EQ(VersionLine(), "Plovex 1.72\n");
  EXPECT_EQ(BadOptionText("--bogus"), "plovex: unknown option '--bogus' (see plovex --help)\n");
}

}  // namespace
}  // namespace plovex
