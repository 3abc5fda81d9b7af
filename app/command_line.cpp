// Command-line text and its splitting into names.
#include "app/command_line.h"

#include "engine/engine_shell.h"

namespace plovex {

std::string CommandLineText(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) {
    // Tests the text built so far, not the position, so empty arguments at the front add no
    // leading space.
    if (!text.empty()) text += ' ';
    if (a.find(' ') != std::string::npos)
      text += '"' + a + '"';
    else
      text += a;
  }
  return text;
}

namespace {

bool EqualsAddSwitch(std::string_view word) {
  if (word.size() != 4 || word[0] != '/') return false;
  // Clearing bit 0x20 turns a lower-case letter into its capital: 'a' is 0x61 and becomes 0x41,
  // 'A'. The slash is compared apart, above, because 0x2F would lose that bit too and never match.
  for (size_t i = 1; i < 4; ++i)
    if ((word[i] & ~0x20) != "/ADD"[i]) return false;
  return true;
}

}  // namespace

// The result is a view into the caller's text, not a copy, so that text must outlive it.
std::string_view StripAddSwitch(std::string_view text, bool* addOnly) {
  *addOnly = false;
  // Tries the switch at the very start, then after exactly one space. With two leading spaces the
  // second try still begins with a space, so the text comes back unchanged.
  for (size_t skip : {size_t{0}, size_t{1}}) {
    if (skip == 1 && (text.empty() || text[0] != ' ')) break;
    std::string_view rest = text.substr(skip);
    // Guards the reads of rest[0] to rest[3] below.
    if (rest.size() < 4) continue;
    bool matches = rest[0] == '/';
    for (size_t i = 1; i < 4 && matches; ++i) matches = (rest[i] & ~0x20) == "/ADD"[i];
    // Only as a word of its own: "/addons/x.mp3" is a name, not the switch.
    if (!matches || (rest.size() > 4 && rest[4] != ' ')) continue;
    *addOnly = true;
    // Drops the four characters of the switch and the space after it: "/ADD a.mp3" leaves "a.mp3".
    // For "/ADD " the cut falls exactly at the end, which substr allows, and gives an empty view.
    return rest.size() > 4 ? rest.substr(5) : std::string_view();
  }
  return text;
}

// Each pass of the outer loop skips spaces, gathers one name and steps over what ended it. For
// example, ab"c d"e gives two names: "c d", since the quote discards ab, and then "e", since the
// closing quote ends a name even with no space after it.
std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> names;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    while (i < n && text[i] == ' ') ++i;
    if (i >= n) break;
    std::string name;
    bool quoted = false;
    for (; i < n; ++i) {
      char c = text[i];
      if (c == '"') {
        if (quoted) break;  // the closing quote ends the name
        quoted = true;      // the name begins anew after the quote
        name.clear();
      } else if (c == ' ' && !quoted) {
        break;
      } else {
        name += c;
      }
    }
    // At the end of the text there is nothing to step over; a quote left open simply takes
    // everything up to there as its name.
    if (i < n) ++i;  // step over the character that ended the name
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

CommandLineOptions ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineOptions o;
  bool optionsEnded = false;
  for (const std::string& a : args) {
    // The size test makes "-" and an empty argument names, and it keeps a[0] from being read on an
    // empty string.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      o.names.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
    } else if (a == "--help" || a == "-h") {
      // The action changes only while it is still play, so the first deciding option wins: "--help
      // --version" shows the help, and an unknown option ahead of --help still gives badOption.
      if (o.action == CommandLineOptions::play) o.action = CommandLineOptions::help;
    } else if (a == "--version" || a == "-V") {
      if (o.action == CommandLineOptions::play) o.action = CommandLineOptions::version;
    } else if (a == "--list-plugins") {
      if (o.action == CommandLineOptions::play) o.action = CommandLineOptions::listPlugins;
    } else if (a == "--enqueue" || a == "-e") {
      o.enqueue = true;
    } else if (a == "--console") {
      o.console = true;
    } else if (o.action == CommandLineOptions::play) {
      o.action = CommandLineOptions::badOption;
      o.unknownOption = a;
    }
  }
  // The classic switch, as the first name: the same as --enqueue.
  if (!o.names.empty() && EqualsAddSwitch(o.names.front())) {
    // Checked after the loop, on the gathered names, so options may stand before the switch:
    // "--console /add a.mp3" enqueues a.mp3. Only the first name is tested; a later "/ADD" stays a
    // name.
    o.enqueue = true;
    o.names.erase(o.names.begin());
  }
  return o;
}

std::vector<std::string> StartupArguments(const CommandLineOptions& options) {
  std::vector<std::string> args = options.names;
  // Goes in front because StripAddSwitch looks only there. With no names the result is "/ADD"
  // alone, so the joined text is not empty and HandOver does not take it as a request to raise the
  // player.
  if (options.enqueue) args.insert(args.begin(), "/ADD");
  return args;
}

std::string UsageText() {
  // Keep this in step with ParseCommandLine and the exit codes in the header.
  return "Usage: plovex [OPTION]... [FILE|FOLDER|PLAYLIST|URL]...\n"
         "Plays MPEG audio (.mp3, .mp2), FLAC (.flac), Ogg Vorbis and Opus (.ogg, .oga, .opus)\n"
         "files, folders of them, playlists (.m3u, .pls) and network streams. With a player\n"
         "already running, the names go to it: its list is replaced and it plays them, or with\n"
         "--enqueue they are added to its list.\n"
         "\n"
         "  -e, --enqueue  add the names to the running player's list without replacing it\n"
         "                 or starting playback (the classic form: /ADD as the first name)\n"
         "      --console  play in this terminal, without windows (also without a display)\n"
         "      --list-plugins  list the plug-in folders and the plug-ins in them, and exit\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "      --         end of options: every later argument is a name, even one that\n"
         "                 starts with '-' (or write ./-name)\n"
         "\n"
         "Exit status: 0 when the player ran or a running player took the names; 1 when the\n"
         "running player went away before it took them; 2 for an unknown option; 3 when the\n"
         "display went away under the player (its settings and playlist saved).\n"
         "\n"
         "plovex-remote drives a running player from scripts; see plovex(1) and "
         "plovex-remote(1).\n";
}

std::string VersionLine() {
  return std::string(PRODUCT_NAME) + " " + VERSION_TEXT + "\n";
}

std::string BadOptionText(std::string_view option) {
  return "plovex: unknown option '" + std::string(option) + "' (see plovex --help)\n";
}

}  // namespace plovex
