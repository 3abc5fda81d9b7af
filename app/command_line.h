// The command line of the player: its options (--help, --version, --enqueue, --console, "--"), the
// "/ADD" switch and the splitting of the text into names (spaces separate names, double quotes hold
// a name with spaces).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plovex {

// The command-line text the arguments make: joined by spaces, an argument holding a space wrapped
// in double quotes, so that splitting the text gives the arguments back.
std::string CommandLineText(const std::vector<std::string>& args);

// "/ADD" (any case) at the start of the text, or after one space, as a word of its own: returns
// the rest of the text after it and its space, and sets *addOnly. Otherwise the text unchanged.
std::string_view StripAddSwitch(std::string_view text, bool* addOnly);

// Splits the text into names: outside quotes a space ends a name; a double quote starts the name
// anew just after it (what came before the quote in that name is dropped); inside quotes only a
// double quote ends it. The text is taken whole, however long; empty names are left out.
std::vector<std::string> SplitCommandLine(std::string_view text);

// What the program's arguments ask for.
struct CommandLineOptions {
  enum Action { play, help, version, listPlugins, badOption };
  Action action = play;
  bool console = false;  // --console: the terminal front end
  bool enqueue = false;  // --enqueue, -e or a leading "/ADD": add without replacing the list
  std::vector<std::string> names;  // the names, in order, without the options
  std::string unknownOption;       // the unknown option, for badOption
};

// Reads the arguments after the program's name. An argument of two or more characters that starts
// with '-' is an option until "--", after which every argument is a name; "-" alone is a name. The
// first of --help, --version and --list-plugins decides; an unknown option makes badOption. "/ADD" as the first
// name is the classic spelling of --enqueue.
CommandLineOptions ParseCommandLine(const std::vector<std::string>& args);

// The arguments the start-up and the hand-over take: the names, after "/ADD" when enqueued.
std::vector<std::string> StartupArguments(const CommandLineOptions& options);

// What --help prints, what --version prints, and the message of an unknown option (each ends with
// a newline).
std::string UsageText();
std::string VersionLine();
std::string BadOptionText(std::string_view option);

// Exit codes of the program's own start.
enum : int {
  EXIT_HANDED_OVER = 0,       // a running player took the names (or came to the front)
  EXIT_HAND_OVER_FAILED = 1,  // it went away before it took them all
  EXIT_USAGE = 2,             // an unknown option
  EXIT_DISPLAY_LOST = 3,      // the window player's display went away (its files saved)
};

}  // namespace plovex
