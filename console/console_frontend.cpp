// The terminal front end: a poll loop over the keyboard, the remote channel and the messages the
// engine posts, with one status line kept up to date.
#include "console/console_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/player_control.h"
#include "console/console_status.h"
#include "engine/audio_output.h"
#include "engine/engine_shell.h"
#include "engine/playback_control.h"
#include "engine/stream_source.h"
#include "platform/directory.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "platform/protocol.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "plugins/plugin_front_end.h"
#include "remote/remote_control.h"
#include "settings/settings.h"

namespace plovex {

namespace {

struct Posted {
  int message;
  intptr_t wParam;
  intptr_t lParam;
};

struct Console {
  bool inputTty = false;
  bool outputTty = false;
  TerminalModes terminal;  // key-by-key input, and the modes to give back
  bool resumeRaw = false;  // key-by-key mode is taken up again once the player has the terminal
  int postFd = -1;         // eventfd: the engine posted a message
  std::mutex postLock;
  std::deque<Posted> posted;
  std::deque<std::string> pluginTrouble;  // plug-ins turned off, to be said by the loop (postLock)
  bool quit = false;
  bool exitAtListEnd = false;
  bool anyPlayed = false;  // some entry started playing in this run
  int exitCode = 0;
  std::string keys;  // bytes read but not yet decoded
  std::atomic<int> kbps{0};
  std::atomic<int> khz{0};
  std::string lastLine;
  bool lineShown = false;
  bool picking = false;  // choosing an entry by its number
  std::string pickDigits;
  std::string messageFor;  // the entry whose start printed a message
};

Console console;
int signalPipe[2] = {-1, -1};
// The exit's save, given by the start-up.
std::function<int(std::string*)> saveAtExit;
RemoteServer* remoteServer = nullptr;

// Signals reach the loop as one byte each: 'q' to end, 'z' to suspend (Ctrl+Z), 'c' when the
// process was continued.
void SignalByte(char c) {
  const int saved = errno;
  ssize_t ignored = write(signalPipe[1], &c, 1);
  (void)ignored;
  errno = saved;
}
void OnSignal(int) {
  PlaylistStopAdding();  // a long add of a folder ends first, so the loop sees the byte
  SignalByte('q');
}
void OnSuspend(int) {
  SignalByte('z');
}
void OnContinue(int) {
  SignalByte('c');
}

void Out(const std::string& text) {
  ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
  (void)ignored;
}

// Takes the status line off the screen before other text is printed.
void ClearStatusLine() {
  if (console.lineShown && console.outputTty) Out("\r\x1b[K");
  console.lineShown = false;
  console.lastLine.clear();
}

bool InForeground() {
  return console.inputTty && TerminalOwned(STDIN_FILENO);
}

int TerminalWidth() {
  const int columns = console.outputTty ? TerminalColumns(STDOUT_FILENO) : 0;
  return columns > 0 ? columns : 80;
}

void ShowStatusLine() {
  if (console.picking) return;
  if (console.outputTty && !TerminalOwned(STDOUT_FILENO)) return;
  ConsoleStatus s;
  bool playing = (PlaybackPlaying() != 0);
  s.state = playing ? ((PlaybackPaused() != 0) ? 3 : 1) : 0;
  s.title = CurrentShellTexts().currentTitle;
  if (!playing) {
    // Stopped, the line names the entry that would play next (the list may have changed).
    std::string file;
    PlaylistGetCurrent(&file, &s.title);
  }
  if (s.title.empty()) s.title = "(empty playlist)";
  s.elapsedSeconds = playing ? GetOutputTime() / 1000 : 0;
  s.totalSeconds = playing ? PlaybackLengthSeconds() : PlaylistCurrentLength();
  s.kbps = playing ? console.kbps.load() : 0;
  s.khz = playing ? console.khz.load() : 0;
  // The last column stays free so that no terminal wraps the line.
  std::string line = FormatStatusLine(s, TerminalWidth() - 1);
  if (console.outputTty) {
    if (line == console.lastLine && console.lineShown) return;
    Out("\r" + line + "\x1b[K");
  } else {
    // Piped output gets a line only when something other than the time changed.
    s.elapsedSeconds = 0;
    line = FormatStatusLine(s, 79);
    if (line == console.lastLine) return;
    Out(line + "\n");
    console.lastLine = line;
    return;
  }
  console.lastLine = line;
  console.lineShown = true;
}

void PrintMessage(const char* text, const char* caption, const std::string& about = {}) {
  ClearStatusLine();
  std::string out = about.empty() ? "" : about + ": ";
  // "Error: text"; a caption that ends in a colon already ("Notice:") gets a space only.
  if (caption != nullptr && caption[0] != 0 &&
      std::strncmp(text, caption, std::strlen(caption)) != 0) {
    out += caption;
    out += caption[std::strlen(caption) - 1] == ':' ? " " : ": ";
  }
  out += text;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // The text may span lines ("Could not initialize audio:\n  ..."); each line is made safe.
  std::string shown;
  size_t from = 0;
  for (;;) {
    const size_t end = out.find('\n', from);
    shown += TerminalText(std::string_view(out).substr(from, end - from));
    if (end == std::string::npos) break;
    shown += '\n';
    from = end + 1;
  }
  Out(shown + "\n");
}

// Says, one line each, which plug-ins were turned off since the last pass (from any thread).
void PrintPluginTrouble() {
  for (;;) {
    std::string text;
    {
      std::lock_guard<std::mutex> hold(console.postLock);
      if (console.pluginTrouble.empty()) return;
      text = std::move(console.pluginTrouble.front());
      console.pluginTrouble.pop_front();
    }
    // The window's first line ("Plug-in executed illegal operation.") is a caption here.
    const size_t line = text.find('\n');
    if (line != std::string::npos) text = text.substr(line + 1);
    PrintMessage(text.c_str(), "Error");
  }
}

void Destroy();

// The captions a stream shows while it connects and fills take the status line meanwhile.
void ShowStartCaption(const std::string& caption) {
  if (caption.rfind("Connecting - ", 0) != 0 && caption.rfind("Synchronizing - ", 0) != 0) return;
  if (console.outputTty && !TerminalOwned(STDOUT_FILENO)) return;
  const std::string line =
      caption.substr(0, caption.find(" - ")) + "  " + TerminalText(CurrentShellTexts().currentFile);
  if (console.outputTty) {
    Out("\r" + std::string(CutUtf8(line, static_cast<size_t>(TerminalWidth() - 1))) + "\x1b[K");
    console.lineShown = true;
    console.lastLine.clear();
  } else {
    Out(line + "\n");
  }
}

// While a stream connects and fills (the loop waits meanwhile): a lone Escape gives the start up
// (the next entry is tried), the stop key and a signal that ends the program end it at once;
// the exit key ends it and then the program. Other keys wait for the loop.
int PollStartKeys() {
  pollfd fds[3] = {{signalPipe[0], POLLIN, 0},
                   {console.terminal.raw && InForeground() ? STDIN_FILENO : -1, POLLIN, 0},
                   {remoteServer != nullptr ? remoteServer->wakeFd : -1, POLLIN, 0}};
  if (poll(fds, 3, 0) <= 0) return 0;
  // Requests are answered meanwhile, as the window's pass over its events answers them.
  if (fds[2].revents & POLLIN) {
    RemoteServerDrain(remoteServer, HandleRemoteRequest);
    if (console.quit) {
      Stop();  // an exit request ends the start at once, as the exit key does
      return 0;
    }
  }
  if (fds[0].revents & POLLIN) {
    Stop();  // the loop reads the signal once the start has returned
    return 0;
  }
  char buf[64];
  const ssize_t n = (fds[1].revents & POLLIN) ? read(STDIN_FILENO, buf, sizeof buf) : 0;
  if (n <= 0) return 0;
  console.keys.append(buf, static_cast<size_t>(n));
  for (size_t i = 0; i < console.keys.size(); ++i) {
    const char c = console.keys[i];
    const bool sequence = c == 0x1b && i + 1 < console.keys.size() &&
                          (console.keys[i + 1] == '[' || console.keys[i + 1] == 'O');
    if (c == 0x1b && !sequence) {
      console.keys.erase(i, 1);
      return 1;
    }
    if (c == 'v' || c == 'V' || c == 'q' || c == 'Q') {
      if (c == 'v' || c == 'V') console.keys.erase(i, 1);
      Stop();
      return 0;
    }
  }
  return 0;
}

// The engine's view of the shell for a terminal: rates are kept for the status line, message
// boxes printed, posted messages queued for the loop.
class ConsoleShell : public EngineShell {
 public:
  void DrawStreamInfo(int kbps, int khz) override {
    if (kbps >= 0) console.kbps = kbps;
    if (khz >= 0) console.khz = khz;
  }
  // The engine's messages come from starting the current entry: the line names it, so that in a
  // long list one can tell which file could not be played.
  void MessageBox(const std::string& text, const char* caption, int, int) override {
    const std::string& file = CurrentShellTexts().currentFile;
    console.messageFor = file;
    PrintMessage(text.c_str(), caption, file);
  }
  void PostMessage(int message, intptr_t wParam, intptr_t lParam) override {
    {
      std::lock_guard<std::mutex> hold(console.postLock);
      console.posted.push_back({message, wParam, lParam});
    }
    uint64_t one = 1;
    ssize_t ignored = write(console.postFd, &one, sizeof one);
    (void)ignored;
  }
  void SetCaption(const std::string& text) override { ShowStartCaption(text); }
  int PollEscape() override { return PollStartKeys(); }
  // The status line is drawn from the engine's own state each time it is printed, so the
  // displays, the timers and the editor have nothing to follow here.
  void DrawPlayIndicator(int) override {}
  void DrawIndicators(int) override {}
  void DrawSongTitle(int) override {}
  void ResetPositionSlider() override {}
  void ShowStopped() override {}
  void WaitCursor(int) override {}
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void SetVisTimer(int) override {}
  void RefreshPlaylistEditor() override {}
};

// The dispatcher's window for a terminal: no window modes, menus or dialogs; the exit command
// ends the loop; the dialogs of the secondary windows are not offered here.
class ConsoleCommands : public CommandWindow {
 public:
  // The status line is printed whole from the state each time, so there is nothing to redraw,
  // check or lay out, and no window timer runs.
  void Refresh(int) override {}
  void SetCheck(int, int) override {}
  void ApplyWindowModes() override {}
  void ShowMainMenu() override {}
  void SendTimer(int) override {}
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void CycleForeground() override {}
  void ClearAltTitleBar() override {}
  // The open dialogs and the folder browser are the window's: nothing is opened or chosen.
  void OpenFiles() override {}
  void OpenLocation() override {}
  int BrowseFolder(std::string*) override { return 0; }
  // There is no editor to list the entries.
  void RefillEditor() override {}
  void DestroyWindow() override { Destroy(); }
  void NoWindowFor(int id) override {
    PrintMessage(
        ("Command " + std::to_string(id) + " needs the window; not available in the terminal.")
            .c_str(),
        "");
  }
};

int32_t ConsoleWindowProc(uint32_t message, uint64_t wParam, int64_t lParam);

// Remote requests answered by the terminal's stand-in for the main window.
class ConsoleRemote : public RemoteFrontEnd {
 public:
  // The status line shows the time and the list by itself.
  void ShowPlayTime(int32_t) override {}
  void RefreshEditor() override {}
  int32_t SendToMain(uint32_t message, uint64_t wParam, int64_t lParam) override {
    return ConsoleWindowProc(message, wParam, lParam);
  }
};

// What the plug-in host asks of the terminal: no window to own a plug-in's; a plug-in that was
// turned off is said by the loop, in one line.
class ConsolePlugins : public PluginFrontEnd {
 public:
  uintptr_t ParentWindow() override { return 0; }
  void ReportFault(const std::string& text) override {
    {
      std::lock_guard<std::mutex> hold(console.postLock);
      console.pluginTrouble.push_back(text);
    }
    uint64_t one = 1;
    ssize_t ignored = write(console.postFd, &one, sizeof one);
    (void)ignored;
  }
};

ConsoleShell consoleShell;
ConsoleCommands consoleCommands;
ConsoleRemote consoleRemote;
ConsolePlugins consolePlugins;

// The terminal's stand-in for the main window's destruction handler.
void Destroy() {
  if ((PlaybackPlaying() != 0)) Stop();
  std::string failure;
  if (saveAtExit && saveAtExit(&failure) != 0) {
    PrintMessage(failure.c_str(), "Error");
    console.exitCode = 1;
  }
  PlaylistShuffleStep(SHUFFLE_DROP);
  PlaylistClear();
  console.quit = true;
}

void Dispatch(int id) {
  DispatchCommand(id);
}

// Whether a message 1026 waits in the queue: a start that failed asks for the next entry so.
bool EndOfTrackPending() {
  std::lock_guard<std::mutex> hold(console.postLock);
  for (const Posted& p : console.posted) {
    if (p.message == WM_END_OF_TRACK) return true;
  }
  return false;
}

// With names given and repeat off, the end of the list ends the program; an entry that could not
// be started has asked for the next one, so the list has not ended yet. With repeat on, a pass of
// the list in which nothing could be started ends it too (gaveUp).
void EndIfListEnded(bool gaveUp = false) {
  if (PlaybackPlaying() != 0) console.anyPlayed = true;
  if (PlaybackPlaying() != 0 || !console.exitAtListEnd || EndOfTrackPending()) return;
  if (settings.repeat && !(gaveUp && !console.anyPlayed)) return;
  // Names that could not be played at all (the message says why) end it with 1.
  if (!console.anyPlayed) {
    PrintMessage("Nothing could be played.", "");
    console.exitCode = 1;
  }
  Destroy();
}

// A local file that cannot be opened is skipped without a message box; the terminal says why.
// "" when the name opens as a regular file. A location fails so only while this build has no
// network source; once it has one, the source reports its own failures.
std::string WhyNotOpened(const std::string& name) {
  if (name.empty()) return "";
  if (IsLocation(name)) {
    return HaveStreamSource() ? "" : "network streams are not supported";
  }
  const int fd = OpenRegularFile(name);
  if (fd < 0) return OpenFailureText(errno);
  close(fd);
  return "";
}

void EndOfTrack(uint64_t wParam) {
  if (PlaybackPlaying() != 0) console.anyPlayed = true;
  // Nothing playing: the start of the current entry failed and asks for the next one.
  const std::string& file = CurrentShellTexts().currentFile;
  if (PlaybackPlaying() == 0 && console.messageFor != file) {
    const std::string why = WhyNotOpened(file);
    if (!why.empty()) PrintMessage(("cannot be opened (" + why + ")").c_str(), "", file);
  }
  console.messageFor.clear();
  HandleEndOfTrack(wParam);
  if (Transport().OutputFailed()) console.exitCode = 1;
  EndIfListEnded(wParam == END_OF_TRACK_GAVE_UP);
}

int32_t ConsoleWindowProc(uint32_t message, uint64_t wParam, int64_t lParam) {
  switch (message) {
    case WM_USER:
      return RemoteUserRequest(wParam, lParam);
    case WM_COMMAND:
      Dispatch(static_cast<int>(wParam & 0xffff));
      return 0;
    case WM_SYSCOMMAND:
      Dispatch(static_cast<int>(wParam));
      return 0;
    case WM_END_OF_TRACK:
      EndOfTrack(wParam);
      return 0;
    case WM_STREAM_TITLE:
      Transport().StreamTitleArrived();
      return 0;
    case WM_DESTROY:
      Destroy();
      return 0;
    default:
      return 0;  // the terminal has no window to raise, paint or move
  }
}

void ShowEntryList() {
  ClearStatusLine();
  std::string out;
  int32_t count = PlaylistCount();
  for (int32_t i = 0; i < count; ++i) {
    std::string file, line;
    if (PlaylistGetEntryLine(i, &file, &line) == 0) out += TerminalText(line) + "\n";
  }
  if (count == 0) out += "The playlist is empty.\n";
  Out(out);
}

void ShowPickPrompt() {
  Out("\r\x1b[KJump to entry (1-" + std::to_string(PlaylistCount()) +
      "), Enter to play, Escape to cancel: " + console.pickDigits);
}

void PickKey(int key) {
  if (key == CONSOLE_KEY_ESCAPE || (key == '\n' && console.pickDigits.empty())) {
    console.picking = false;
  } else if (key == '\n') {
    int32_t index = std::atoi(console.pickDigits.c_str()) - 1;
    console.picking = false;
    // As "Jump to file": another entry becomes current and plays.
    if (index >= 0 && index < PlaylistCount() && index != PlaylistMoveCurrent(0)) {
      PlaylistSetCurrent(index);
      ShellTexts& texts = CurrentShellTexts();
      PlaylistGetCurrent(&texts.currentFile, &texts.currentTitle);
      Play();
    }
  } else if ((key == 127 || key == 8) && !console.pickDigits.empty()) {
    console.pickDigits.pop_back();
  } else if (key >= '0' && key <= '9' && console.pickDigits.size() < 9) {
    console.pickDigits += static_cast<char>(key);
  }
  if (console.picking) {
    ShowPickPrompt();
  } else {
    Out("\r\x1b[K");
    console.lineShown = false;
  }
}

void HandleKey(int key) {
  if (console.picking) {
    PickKey(key);
    return;
  }
  if (key == 'q' || key == 'Q') {
    ConsoleWindowProc(WM_COMMAND, CMD_EXIT, 0);
    return;
  }
  if (key == 'h' || key == 'H' || key == '?') {
    ClearStatusLine();
    Out(TerminalText(CONSOLE_KEYS_HELP));
    return;
  }
  if (key == 'j' || key == 'J') {
    ShowEntryList();
    console.picking = true;
    console.pickDigits.clear();
    ShowPickPrompt();
    return;
  }
  uint32_t command = ConsoleKeyCommand(key);
  if (command != 0) ConsoleWindowProc(WM_COMMAND, command, 0);
}

void ReadKeys(bool escapeTimedOut) {
  for (;;) {
    int key = 0;
    size_t used = DecodeConsoleKey(console.keys, &key);
    if (used == 0) {
      // A lone Escape: no sequence followed it in time.
      if (escapeTimedOut && !console.keys.empty() && console.keys[0] == 0x1b) {
        console.keys.erase(0, 1);
        HandleKey(CONSOLE_KEY_ESCAPE);
        continue;
      }
      return;
    }
    console.keys.erase(0, used);
    if (key != CONSOLE_KEY_NONE) HandleKey(key);
    if (console.quit) return;
  }
}

// The terminal's own modes are taken once, at the start, and are what every exit and stop puts
// back; a later entry (after a stop) only sets the key-by-key mode again.
void EnterRawMode() {
  if (!console.inputTty) return;
  // Set again each time: after a stop from outside the shell may have put its own modes back.
  if (!TerminalEnterRaw(&console.terminal, STDIN_FILENO) && !console.terminal.haveSaved) return;
  if (console.outputTty) Out("\x1b[?25l");  // no blinking cursor on the status line
}

void LeaveRawMode() {
  if (console.outputTty) Out("\x1b[?25h");
  TerminalLeaveRaw(&console.terminal, STDIN_FILENO);
}

// Ctrl+Z: the terminal gets its own modes and cursor back before the process stops, so the shell
// works as usual meanwhile.
void Suspend() {
  const bool wasRaw = console.terminal.raw;
  ClearStatusLine();
  LeaveRawMode();
  console.resumeRaw = wasRaw;
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  // Continued: the handler again; the modes are set again on the continue signal.
  struct sigaction sa {};
  sa.sa_handler = OnSuspend;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
}

// Continued (after Ctrl+Z, or a stop from outside, after which the shell has set its own modes),
// or back in the foreground after running in the background: keys are read one at a time again,
// but only once the player has the terminal; while it runs in the background the terminal stays
// the shell's, and the loop takes it up when it comes back (a running job brought back with "fg"
// gets no continue signal).
void Resume() {
  if (!console.terminal.raw && !console.resumeRaw) return;
  if (!InForeground()) {
    console.resumeRaw = true;
    return;
  }
  console.resumeRaw = false;
  EnterRawMode();
  console.lineShown = false;
  console.lastLine.clear();
}

void RunLoop() {
  // Keys only come from a terminal; piped input is not read, so a script's stdin stays its own.
  bool stdinOpen = console.inputTty;
  while (!console.quit) {
    if (console.resumeRaw) Resume();
    // Keys typed while a stream connected are taken now.
    if (!console.keys.empty() && console.keys[0] != 0x1b) ReadKeys(false);
    if (console.quit) break;
    pollfd fds[4] = {{console.postFd, POLLIN, 0},
                     {remoteServer != nullptr ? remoteServer->wakeFd : -1, POLLIN, 0},
                     {signalPipe[0], POLLIN, 0},
                     {stdinOpen && InForeground() ? STDIN_FILENO : -1, POLLIN, 0}};
    bool pendingEscape = !console.keys.empty() && console.keys[0] == 0x1b;
    int ready = poll(fds, 4, pendingEscape ? 50 : 250);
    if (ready < 0 && errno != EINTR) break;
    if (fds[2].revents & POLLIN) {
      char drain[16];
      const ssize_t n = read(signalPipe[0], drain, sizeof drain);
      bool exit = false;
      for (ssize_t i = 0; i < n; ++i) {
        if (drain[i] == 'q') exit = true;
        if (drain[i] == 'z') Suspend();
        if (drain[i] == 'c') Resume();
      }
      if (exit) {
        ConsoleWindowProc(WM_COMMAND, CMD_EXIT, 0);
        break;
      }
    }
    if (fds[0].revents & POLLIN) {
      uint64_t count = 0;
      ssize_t ignored = read(console.postFd, &count, sizeof count);
      (void)ignored;
      PrintPluginTrouble();
      for (;;) {
        Posted p;
        {
          std::lock_guard<std::mutex> hold(console.postLock);
          if (console.posted.empty()) break;
          p = console.posted.front();
          console.posted.pop_front();
        }
        ConsoleWindowProc(static_cast<uint32_t>(p.message), static_cast<uint64_t>(p.wParam),
                          p.lParam);
        if (console.quit) break;
      }
    }
    if (console.quit) break;
    if (fds[1].revents & POLLIN) RemoteServerDrain(remoteServer, HandleRemoteRequest);
    if (console.quit) break;
    if (fds[3].revents & (POLLIN | POLLHUP)) {
      char buf[256];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && errno == EINTR) {
        // a signal came first (a stop and continue): read again on the next pass
      } else if (n <= 0) {
        stdinOpen = false;
      } else {
        console.keys.append(buf, static_cast<size_t>(n));
      }
    }
    ReadKeys(ready == 0 && pendingEscape);
    if (PlaybackPlaying() != 0) console.anyPlayed = true;
    if (!console.quit) ShowStatusLine();
  }
}

}  // namespace

EngineShell& ConsoleShell() {
  return consoleShell;
}

CommandWindow& ConsoleCommandWindow() {
  return consoleCommands;
}

RemoteFrontEnd& ConsoleRemoteFrontEnd() {
  return consoleRemote;
}

PluginFrontEnd& ConsolePluginFrontEnd() {
  return consolePlugins;
}

void ConsolePrintMessage(const char* text, const char* caption) {
  PrintMessage(text, caption);
}

void ConsoleBegin(bool exitAtListEnd) {
  console.inputTty = IsTerminal(STDIN_FILENO);
  console.outputTty = IsTerminal(STDOUT_FILENO);
  console.postFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (pipe(signalPipe) != 0) signalPipe[0] = signalPipe[1] = -1;
  console.exitAtListEnd = exitAtListEnd;
}

void ConsoleNothingAdded(const std::string& name) {
  if (name.empty() || IsLocation(name)) return;  // a location says why through its own source
  const PathKind kind = GetPathKind(name);
  std::string why;
  if (kind == PATH_DIRECTORY) {
    // A folder with nothing to play in it says nothing more, unless it is named as a file is.
    const size_t slash = name.find_last_of('/', name.size() - 2);
    const std::string last = name.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t point = last.rfind('.');
    if (point == std::string::npos || point == 0 || point + 1 >= last.size()) return;
    why = "not a regular file";
  } else {
    const int fd = OpenRegularFile(name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      why = OpenFailureText(errno);
    } else {
      struct stat st {};
      const bool empty = fstat(fd, &st) == 0 && st.st_size == 0;
      close(fd);
      if (!empty) return;  // read, with no entry in it: the playlist's own messages said so
      why = "empty playlist";
    }
  }
  PrintMessage(("cannot be opened (" + why + ")").c_str(), "", name);
}

void ConsoleUseRemote(RemoteServer* server) {
  remoteServer = server;
}

void ConsolePlayFirst() {
  ConsoleWindowProc(WM_USER, 0, REMOTE_PLAY_FIRST);
}

int ConsoleRun(RemoteServer* server, std::function<int(std::string*)> save) {
  remoteServer = server;
  saveAtExit = std::move(save);
  EndIfListEnded();

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sa.sa_handler = OnSuspend;
  sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = OnContinue;
  sigaction(SIGCONT, &sa, nullptr);
  EnterRawMode();
  if (!console.quit) {
    ShowStatusLine();
    RunLoop();
  }
  ClearStatusLine();
  LeaveRawMode();
  if (!console.quit) Destroy();
  PrintPluginTrouble();  // what the exit itself met
  return console.exitCode;
}

}  // namespace plovex
