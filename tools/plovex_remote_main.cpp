// plovex-remote: drives a running player from scripts and other programs through its remote
// channel, and prints each answer.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/remote_channel.h"
#include "platform/window_messages.h"

namespace plovex {
namespace {

// Names for the command ids that other programs use most.
struct CommandName {
  const char* name;
  uint32_t id;
};
constexpr CommandName COMMAND_NAMES[] = {
    {"previous", 40044},       {"play", 40045},        {"pause", 40046},
    {"stop", 40047},           {"fadeout", 40147},     {"next", 40048},
    {"start-of-list", 40154},  {"end-of-list", 40158}, {"back-10", 40197},
    {"forward-10", 40195},     {"volume-up", 40058},   {"volume-down", 40059},
    {"seek-forward", 40060},   {"seek-back", 40061},   {"repeat", 40022},
    {"shuffle", 40023},        {"open-files", 40029},  {"open-location", 40185},
    {"play-directory", 40187}, {"equalizer", 40036},   {"playlist-editor", 40040},
    {"preferences", 40012},    {"exit", 40001},
};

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

bool ParseNumber(const char* text, long long* value) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0') return false;
  *value = v;
  return true;
}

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
  r.data.push_back('\0');
  return r;
}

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
  if (arg + 1 < argc && std::strcmp(argv[arg], "--pid") == 0) {
    if (!ParseNumber(argv[arg + 1], &wantedPid) || wantedPid <= 0) return Usage("bad process id");
    arg += 2;
  }
  if (arg >= argc) return Usage("no command given");
  std::string command = argv[arg++];
  std::vector<const char*> args(argv + arg, argv + argc);

  // Build the requests first, so a mistyped command never touches the player.
  std::vector<RemoteRequest> requests;
  auto needArgs = [&](size_t n) { return args.size() == n; };
  if (command == "status" && needArgs(0)) {
    requests.push_back(UserRequest(104, 0));
  } else if (command == "position" && needArgs(0)) {
    requests.push_back(UserRequest(105, 0));
  } else if (command == "length" && needArgs(0)) {
    requests.push_back(UserRequest(105, 1));
  } else if (command == "seek" && needArgs(1)) {
    long long ms = 0;
    if (!ParseNumber(args[0], &ms) || ms < 0 || ms > 0x7fffffff)
      return Usage("seek needs a time in milliseconds");
    requests.push_back(UserRequest(106, static_cast<uint64_t>(ms)));
  } else if (command == "add" && !args.empty()) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return Fail("cannot read the current directory");
    for (const char* name : args) {
      // A relative name resolves in our directory: tell the player where we are first.
      bool relative = name[0] != '/' && std::strstr(name, "://") == nullptr;
      if (relative) requests.push_back(Record(103, cwd));
      requests.push_back(Record(100, name));
    }
  } else if (command == "clear" && needArgs(0)) {
    requests.push_back(UserRequest(101, 0));
  } else if (command == "play-first" && needArgs(0)) {
    requests.push_back(UserRequest(102, 0));
  } else if (command == "save-playlist" && needArgs(0)) {
    requests.push_back(UserRequest(120, 0));
  } else if (command == "version" && needArgs(0)) {
    requests.push_back(UserRequest(0, 0));
  } else if (command == "identity" && needArgs(1)) {
    requests.push_back(Record(109, args[0]));
    requests.push_back(UserRequest(666, 0));
  } else if (command == "command" && needArgs(1)) {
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
    r.wParam = static_cast<uint64_t>(wParam);
    r.lParam = lParam;
    requests.push_back(r);
  } else {
    return Usage(("unknown command or wrong arguments: " + command).c_str());
  }

  std::vector<RemotePlayerInfo> players = ListRunningPlayers();
  const RemotePlayerInfo* player = nullptr;
  for (const RemotePlayerInfo& p : players)
    if (wantedPid == 0 || p.pid == wantedPid) {
      player = &p;
      break;
    }
  if (player == nullptr)
    return Fail(wantedPid == 0 ? "no player is running" : "no player runs with that process id");
  RemoteConnection connection;
  if (RemoteConnect(player->socketPath, &connection) != 0) return Fail("no player is running");
  for (const RemoteRequest& r : requests) {
    int32_t answer = 0;
    if (RemoteSend(&connection, r, &answer) != 0) {
      RemoteDisconnect(&connection);
      return Fail("the player went away before it answered");
    }
    // One answer per request; the records 103 of "add" and 109 of "identity" are only helpers.
    if (!(r.hasRecord && (r.dwData == 103 || r.dwData == 109))) std::printf("%d\n", answer);
  }
  RemoteDisconnect(&connection);
  return 0;
}

}  // namespace
}  // namespace plovex

int main(int argc, char** argv) {
  return plovex::Run(argc, argv);
}
