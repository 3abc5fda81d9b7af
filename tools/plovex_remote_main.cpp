// plovex-remote: drives a running player from scripts and other programs through its remote
// channel, and prints each answer.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "platform/protocol.h"
#include "platform/remote_channel.h"

namespace plovex {
namespace {

// Names for the command ids that other programs use most.
struct CommandName {
  const char* name;
  uint32_t id;
};
// Read twice: PrintUsage lists the names in this order and the "command" branch of Run looks them
// up, so a new entry appears in the help and works without further changes.
constexpr CommandName COMMAND_NAMES[] = {
    {"previous", CMD_PREVIOUS},
    {"play", CMD_PLAY},
    {"pause", CMD_PAUSE},
    {"stop", CMD_STOP},
    {"fadeout", CMD_STOP_FADEOUT},
    {"next", CMD_NEXT},
    {"start-of-list", CMD_START_OF_LIST},
    {"end-of-list", CMD_END_OF_LIST},
    {"back-10", CMD_TEN_BACK},
    {"forward-10", CMD_TEN_FORWARD},
    {"volume-up", CMD_VOLUME_UP},
    {"volume-down", CMD_VOLUME_DOWN},
    {"seek-forward", CMD_FORWARD_5S},
    {"seek-back", CMD_BACK_5S},
    {"repeat", CMD_REPEAT},
    {"shuffle", CMD_SHUFFLE},
    {"open-files", CMD_PLAY_FILE},
    {"open-location", CMD_PLAY_LOCATION},
    {"play-directory", CMD_PLAY_DIRECTORY},
    {"equalizer", CMD_EQ_WINDOW},
    {"playlist-editor", CMD_EDITOR_WINDOW},
    {"preferences", CMD_PREFERENCES},
    {"exit", CMD_EXIT},
};

// Used as a printf format by PrintUsage: it must keep exactly one %s, for the command names, and a
// literal percent sign would have to be doubled.
constexpr const char* USAGE =
    "usage: plovex-remote [--pid PID] COMMAND [ARGS]\n"
    "  status             0 stopped, 1 playing, 3 paused\n"
    "  position           elapsed milliseconds, -1 when stopped\n"
    "  length             length of the current entry in seconds\n"
    "  seek MS            seek to MS milliseconds\n"
    "  add NAME...        append files, directories, playlists or locations\n"
    "  clear              empty the playlist (1 when it had entries)\n"
    "  play-first         play from the first entry\n"
    "  command ID|NAME    run a menu command; NAME is one of:\n"
    "                     %s\n"
    "  save-playlist      write the saved playlist; answers the current index\n"
    "  version            5890 for a player of this protocol\n"
    "  identity PROGRAM   0 when the player runs that program file (record 109, then 666)\n"
    "  raw MSG WPARAM LPARAM\n";

void PrintUsage(FILE* out) {
  std::string names;
  size_t line = 0;
  for (const CommandName& c : COMMAND_NAMES) {
    size_t n = std::strlen(c.name);
    // Wraps before a name that would take the line past 60 characters, counting the separator. The
    // first line reaches 57 with "start-of-list"; "end-of-list" would make it 57 + 11 + 2 = 70, so
    // it starts the next one.
    if (line > 0 && line + n + 2 > 60) {
      names += ",\n                     ";
      line = 0;
    } else if (line > 0) {
      names += ", ";
      line += 2;
    }
    names += c.name;
    line += n;
  }
  std::fprintf(out, USAGE, names.c_str());
}

// Accepts a whole number only and leaves *value alone on failure. Base 0 lets scripts write
// hexadecimal, but a leading zero means octal: "0x10" is 16 and "010" is 8.
bool ParseNumber(const char* text, long long* value) {
  // strtoll sets errno on overflow but never clears it, so an old error would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0') return false;
  *value = v;
  return true;
}

// The operation code travels in lParam and its argument in wParam, the reverse of what the
// parameter order might suggest.
RemoteRequest UserRequest(int64_t code, uint64_t argument) {
  RemoteRequest r;
  r.message = WM_USER;
  r.wParam = argument;
  r.lParam = code;
  return r;
}

RemoteRequest Record(uint64_t code, const std::string& text) {
  RemoteRequest r;
  r.message = WM_COPYDATA;
  r.hasRecord = true;
  r.dwData = code;
  r.data = text;
  // The terminating zero is part of the record's data, so the size sent counts it.
  r.data.push_back('\0');
  return r;
}

// Exit status 1 means the request could not be carried out; Usage returns 2 for a mistyped command
// line, so scripts can tell them apart.
int Fail(const char* message) {
  std::fprintf(stderr, "plovex-remote: %s\n", message);
  return 1;
}

int Usage(const char* message) {
  std::fprintf(stderr, "plovex-remote: %s\n", message);
  PrintUsage(stderr);
  return 2;
}

int Run(int argc, char** argv) {
  int arg = 1;
  long long wantedPid = 0;
  if (arg < argc && std::strcmp(argv[arg], "--help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  // Recognized only in front of the command. A lone "--pid" with nothing after it is taken as the
  // command and ends in the unknown command message.
  if (arg + 1 < argc && std::strcmp(argv[arg], "--pid") == 0) {
    // Zero is refused because wantedPid 0 stands for "any player" in the search below.
    if (!ParseNumber(argv[arg + 1], &wantedPid) || wantedPid <= 0) return Usage("bad process id");
    arg += 2;
  }
  if (arg >= argc) return Usage("no command given");
  std::string command = argv[arg++];
  std::vector<const char*> args(argv + arg, argv + argc);

  // Build the requests first, so a mistyped command never touches the player.
  std::vector<RemoteRequest> requests;
  // A wrong argument count makes a branch fail like a wrong name, so both fall through to the last
  // else and share its message.
  auto needArgs = [&](size_t n) { return args.size() == n; };
  if (command == "status" && needArgs(0)) {
    requests.push_back(UserRequest(REMOTE_STATUS, 0));
  } else if (command == "position" && needArgs(0)) {
    requests.push_back(UserRequest(REMOTE_POSITION, 0));
  } else if (command == "length" && needArgs(0)) {
    // Shares its code with "position"; argument 1 selects the length in seconds instead of the
    // elapsed milliseconds.
    requests.push_back(UserRequest(REMOTE_POSITION, 1));
  } else if (command == "seek" && needArgs(1)) {
    long long ms = 0;
    // The upper limit is the largest signed 32-bit value, just under 25 days in milliseconds.
    if (!ParseNumber(args[0], &ms) || ms < 0 || ms > 0x7fffffff)
      return Usage("seek needs a time in milliseconds");
    requests.push_back(UserRequest(REMOTE_SEEK, static_cast<uint64_t>(ms)));
  } else if (command == "add" && !args.empty()) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return Fail("cannot read the current directory");
    for (const char* name : args) {
      // A relative name resolves in our directory: tell the player where we are first.
      bool relative = name[0] != '/' && std::strstr(name, "://") == nullptr;
      // Repeated for each relative name: "add a.mp3 /b.mp3" queues three requests, the directory,
      // a.mp3 and /b.mp3, and prints two answers.
      if (relative) requests.push_back(Record(COPYDATA_DIRECTORY, cwd));
      requests.push_back(Record(COPYDATA_ADD_NAME, name));
    }
  } else if (command == "clear" && needArgs(0)) {
    requests.push_back(UserRequest(REMOTE_CLEAR, 0));
  } else if (command == "play-first" && needArgs(0)) {
    requests.push_back(UserRequest(REMOTE_PLAY_FIRST, 0));
  } else if (command == "save-playlist" && needArgs(0)) {
    requests.push_back(UserRequest(REMOTE_SAVE_PLAYLIST, 0));
  } else if (command == "version" && needArgs(0)) {
    requests.push_back(UserRequest(0, 0));
  } else if (command == "identity" && needArgs(1)) {
    // The program name has to arrive before the question that refers to it; only the second answer
    // is printed.
    requests.push_back(Record(COPYDATA_PROGRAM, args[0]));
    requests.push_back(UserRequest(REMOTE_SAME_PROGRAM, 0));
  } else if (command == "command" && needArgs(1)) {
    // Stays -1 when no name matches, which is what sends the argument on to be parsed as a number
    // from 1 to 65535.
    long long id = -1;
    for (const CommandName& c : COMMAND_NAMES)
      if (std::strcmp(c.name, args[0]) == 0) id = c.id;
    if (id < 0 && (!ParseNumber(args[0], &id) || id <= 0 || id > 0xffff))
      return Usage("unknown command name or id");
    RemoteRequest r;
    r.message = WM_COMMAND;
    r.wParam = static_cast<uint64_t>(id);
    requests.push_back(r);
  } else if (command == "raw" && needArgs(3)) {
    long long message = 0, wParam = 0, lParam = 0;
    if (!ParseNumber(args[0], &message) || !ParseNumber(args[1], &wParam) ||
        !ParseNumber(args[2], &lParam) || message < 0 || message > 0xffffffffLL)
      return Usage("raw needs three numbers");
    RemoteRequest r;
    r.message = static_cast<uint32_t>(message);
    // A negative argument wraps to its 64-bit pattern, so -1 is sent with all bits set; the
    // message was limited to 32 bits above because its cast would drop the rest.
    r.wParam = static_cast<uint64_t>(wParam);
    r.lParam = lParam;
    requests.push_back(r);
  } else {
    return Usage(("unknown command or wrong arguments: " + command).c_str());
  }

  std::vector<RemotePlayerInfo> players = ListRunningPlayers();
  // Points into `players`, which therefore must not change or go away while the pointer is in use.
  const RemotePlayerInfo* player = nullptr;
  for (const RemotePlayerInfo& p : players)
    if (wantedPid == 0 || p.pid == wantedPid) {
      // Without --pid the first player listed wins, even when several are running.
      player = &p;
      break;
    }
  if (player == nullptr)
    return Fail(wantedPid == 0 ? "no player is running" : "no player runs with that process id");
  RemoteConnection connection;
  // Built ahead of the connection because a timeout can strike while connecting or while sending,
  // and both report it.
  const std::string silent =
      "the player (pid " + std::to_string(player->pid) + ") does not answer";
  if (RemoteConnect(player->socketPath, &connection) != 0)
    return Fail(connection.timedOut ? silent.c_str() : "no player is running");
  // Requests go out in order over one connection, and the first failure ends the run: earlier
  // names of an "add" have then already been sent and answered, later ones are not sent.
  for (const RemoteRequest& r : requests) {
    int32_t answer = 0;
    if (RemoteSend(&connection, r, &answer) != 0) {
      RemoteDisconnect(&connection);
      return Fail(connection.timedOut ? silent.c_str() : "the player went away before it answered");
    }
    // One answer per request; the records 103 of "add" and 109 of "identity" are only helpers.
    if (!(r.hasRecord && (r.dwData == COPYDATA_DIRECTORY || r.dwData == COPYDATA_PROGRAM)))
      std::printf("%d\n", answer);
  }
  RemoteDisconnect(&connection);
  return 0;
}

}  // namespace
}  // namespace plovex

int main(int argc, char** argv) {
  // The status tells only whether the exchange worked; the player's own answer, such as 0 for
  // stopped, is printed and does not affect it.
  return plovex::Run(argc, argv);
}
