// The hand-over to a running player: the identity walk, the sender count and the settling wait.
#include "app/hand_over.h"

#include <chrono>
#include <thread>

#include "app/command_line.h"
#include "platform/paths.h"
#include "platform/protocol.h"
#include "remote/remote_control.h"

namespace plovex {

namespace {

int Send(RemoteConnection* c, uint32_t message, uint64_t wParam, int64_t lParam, int32_t* result) {
  RemoteRequest r;
  r.message = message;
  r.wParam = wParam;
  r.lParam = lParam;
  return RemoteSend(c, r, result);
}

int SendRecord(RemoteConnection* c, uint64_t code, std::string_view text) {
  RemoteRequest r;
  r.message = WM_COPYDATA;
  r.hasRecord = true;
  r.dwData = code;
  r.data.assign(text);
  r.data.push_back('\0');
  int32_t ignored = 0;
  return RemoteSend(c, r, &ignored);
}

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int FindRunningPlayer(RemoteConnection* connection, pid_t* silentPid) {
  const std::string& own = OwnProgramFile();
  pid_t silent = 0;
  for (const RemotePlayerInfo& player : ListRunningPlayers()) {
    RemoteConnection c;
    int32_t answer = 0;
    const bool connected = RemoteConnect(player.socketPath, &c) == 0;
    if (connected && Send(&c, WM_USER, 0, REMOTE_VERSION, &answer) == 0 &&
        answer == REMOTE_PROTOCOL_MARK && SendRecord(&c, COPYDATA_PROGRAM, own) == 0 &&
        Send(&c, WM_USER, 0, REMOTE_SAME_PROGRAM, &answer) == 0 && answer == 0) {
      *connection = c;
      return 0;
    }
    RemoteDisconnect(&c);
    // One that does not answer: another program file's is none of ours; of our own (or of one
    // that cannot be told) it is, and a second player of the same file is not started beside it.
    const bool mute = c.timedOut || RemoteProcessStopped(player.pid);
    if (mute && silent == 0 && (player.programFile.empty() || player.programFile == own))
      silent = player.pid;
  }
  if (silent == 0) return -1;
  if (silentPid) *silentPid = silent;
  return 1;
}

std::string SilentPlayerText(pid_t pid) {
  return "another Plovex (pid " + std::to_string(pid) + ") does not answer";
}

std::string NameDirectory(std::string_view name) {
  // The player enters this directory and then adds the name as written, so a relative name needs
  // this copy's own directory: the directory of "sub/a.mp3" would resolve it as "sub/sub/a.mp3".
  if (name.empty() || name[0] != '/') return CurrentDirectory();
  return std::string(DirectoryPart(AbsolutePath(name)));
}

int OpenCommandLineTo(RemoteConnection* connection, std::string_view text) {
  for (const std::string& name : SplitCommandLine(text)) {
    // The directory first, so that a relative name resolves as this copy sees it.
    if (SendRecord(connection, COPYDATA_DIRECTORY, NameDirectory(name)) != 0) return -1;
    if (SendRecord(connection, COPYDATA_ADD_NAME, name) != 0) return -1;
  }
  return 0;
}

namespace {

// The result of one step: 0, -1 (gone) or 1 (stopped answering).
int Outcome(const RemoteConnection& c, int sent) {
  return sent == 0 ? 0 : c.timedOut ? 1 : -1;
}

// Keeps the first failure.
void Note(int* result, int outcome) {
  if (*result == 0) *result = outcome;
}

}  // namespace

int HandOver(RemoteConnection* connection, std::string_view text, InitLock* lock) {
  bool waitedOnInit = lock->waited;
  bool settleDelay = false;
  int32_t ignored = 0;
  int result = 0;
  if (text.empty()) {
    Note(&result, Outcome(*connection, Send(connection, MSG_RAISE_PLAYER, 0, 0, &ignored)));
  } else {
    bool addOnly = false;
    std::string_view rest = StripAddSwitch(text, &addOnly);
    SenderSemaphore senders;
    // Holding the start-up lock alone, no other copy is handing over: a count left by a copy
    // that died may go.
    bool alone = lock->fd >= 0 && !waitedOnInit;
    if (SenderSemaphoreOpen(&senders, alone) == 0) {
      if (senders.first && !waitedOnInit && !addOnly)
        Note(&result, Outcome(*connection,
                              Send(connection, WM_USER, 0, REMOTE_HANDOVER_CLEAR, &ignored)));
      SenderSemaphoreRelease(&senders);  // this copy is busy
      if (result == 0) Note(&result, Outcome(*connection, OpenCommandLineTo(connection, rest)));
      SenderSemaphoreWait(&senders, -1);  // and done
      if (senders.first) {
        Sleep(200);
        for (;;) {
          if (SenderSemaphoreWait(&senders, 100)) {
            SenderSemaphoreRelease(&senders);  // another copy is still busy
            Sleep(100);
            continue;
          }
          if (SenderSemaphoreWait(&senders, 900)) {
            SenderSemaphoreRelease(&senders);
            continue;
          }
          break;
        }
        settleDelay = true;
        if (!waitedOnInit && !addOnly && result == 0) {
          Note(&result, Outcome(*connection,
                                Send(connection, WM_USER, 0, REMOTE_HANDOVER_PLAY, &ignored)));
        }
      }
      SenderSemaphoreClose(&senders);
    } else {
      // Without the count this copy cannot tell whether others hand over too: it hands its names
      // over as a copy alone would rather than drop them.
      const bool replace = !waitedOnInit && !addOnly;
      if (replace)
        Note(&result, Outcome(*connection,
                              Send(connection, WM_USER, 0, REMOTE_HANDOVER_CLEAR, &ignored)));
      if (result == 0) Note(&result, Outcome(*connection, OpenCommandLineTo(connection, rest)));
      if (replace && result == 0)
        Note(&result, Outcome(*connection,
                              Send(connection, WM_USER, 0, REMOTE_HANDOVER_PLAY, &ignored)));
    }
  }
  RemoteDisconnect(connection);
  if (lock->fd >= 0) {
    if (settleDelay) Sleep(500);
    InitLockRelease(lock);
  }
  return result;
}

}  // namespace plovex
