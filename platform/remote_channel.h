// The channel through which other processes drive a running player. Each player listens on a Unix
// socket in the user's own directory ($XDG_RUNTIME_DIR/plovex, else /tmp/plovex-UID, mode 0700,
// sockets 0600). A request is a window message (message, wParam, lParam) with an optional record
// (dwData and bytes); the answer is the 32-bit result, returned synchronously once the player's
// UI thread has handled it. Only processes of the same user are served.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plovex {

struct RemoteRequest {
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  bool hasRecord = false;  // a WM_COPYDATA record travels with the message
  uint64_t dwData = 0;
  std::string data;  // the record's cbData bytes, the sender's terminating zero included
};

// Records larger than this are refused by both ends; names and directories are far smaller.
constexpr uint32_t REMOTE_MAX_RECORD = 1 << 20;

// The per-user directory, created with mode 0700 when missing. Fails (-1) when it exists but is
// not a directory of ours that only we can enter; then no channel is offered or used.
int RemoteDirectory(std::string* dir);

// Whether a peer with these credentials may drive this player: only the same user may.
bool RemotePeerAllowed(uid_t peerUid, uid_t ownUid);

// The socket a player with this process id listens on.
std::string RemoteSocketPath(const std::string& dir, pid_t pid);

struct RemotePlayerInfo {
  std::string socketPath;
  pid_t pid = 0;
  std::string programFile;  // the running player's program file (empty when unknown)
};

// Every running player of this user, newest first. Sockets nobody listens on any more (players
// that died) are removed on the way.
std::vector<RemotePlayerInfo> ListRunningPlayers();

// Client side. Every exchange has a time limit: a player that shows no sign of work for
// REMOTE_ANSWER_TIMEOUT_MS while an answer is owed (stopped with SIGSTOP, hung, or a socket that
// accepts and never answers) is given up. A player whose UI thread is working (using the
// processor or waiting for the disk, as in a long add) is waited for as long as it works.
constexpr int REMOTE_ANSWER_TIMEOUT_MS = 2000;

struct RemoteConnection {
  int fd = -1;
  pid_t peerPid = 0;                         // the listening process, from the socket itself
  int timeoutMs = REMOTE_ANSWER_TIMEOUT_MS;  // below 0: wait without a limit
  bool timedOut = false;                     // the player did not answer in time
};

// 0 when connected; -1 when nobody listens there, the listener is another user's, or its queue
// is full (a player that takes no connections: *connection then has timedOut set).
int RemoteConnect(const std::string& socketPath, RemoteConnection* connection);
// Sends one request and waits for its answer: 0 with *result set, -1 when the player went away or
// did not answer within the time limit (connection->timedOut then tells which).
int RemoteSend(RemoteConnection* connection, const RemoteRequest& request, int32_t* result);
// Whether the process's UI (main) thread shows a sign of work since the last call with the same
// *cpuTicks: it runs or waits for the disk, or used processor time. A stopped or ended process
// never does.
bool RemotePeerWorking(pid_t pid, unsigned long long* cpuTicks);
// Whether the process is stopped (SIGSTOP, or a debugger's stop): it answers nothing meanwhile.
bool RemoteProcessStopped(pid_t pid);
void RemoteDisconnect(RemoteConnection* connection);

// Server side: one thread of the channel accepts connections and reads their requests, however
// many there are; each complete request waits in `pending` until the UI thread answers it with
// RemoteServerDrain, and the same thread sends the answer back. `wakeFd` becomes readable when
// requests wait, so a Qt socket notifier or a poll loop can call the drain. A connection that
// sends nothing for REMOTE_IDLE_TIMEOUT_MS while no answer is owed to it is closed, and so is one
// that sends a request the channel refuses.
using RemoteHandler = std::function<int32_t(const RemoteRequest&)>;

constexpr int REMOTE_IDLE_TIMEOUT_MS = 10000;
// Connections held open at once; past it the connection idle the longest is closed to make room,
// so a new client (a second start looking for the player) is always served.
constexpr size_t REMOTE_MAX_CONNECTIONS = 1024;

struct RemotePending {
  RemoteRequest request;
  int32_t result = 0;
  bool taken = false;  // the UI thread is answering it
  bool done = false;
};

struct RemoteServerConnection;  // the channel thread's own record of one client

struct RemoteServer {
  std::string socketPath;
  int listenFd = -1;
  int wakeFd = -1;    // eventfd: requests wait for the UI thread
  int answerFd = -1;  // eventfd: answers wait for the channel thread
  int stopFd = -1;    // eventfd that ends the channel thread
  std::thread ioThread;
  std::mutex lock;
  std::deque<std::shared_ptr<RemotePending>> pending;
  bool closing = false;
  // The requests the UI thread is answering now, innermost last (a modal dialog's nested loop
  // answers others inside a handler).
  std::vector<std::shared_ptr<RemotePending>> answering;
  uid_t ownUid = 0;
  int idleTimeoutMs = REMOTE_IDLE_TIMEOUT_MS;
  size_t maxConnections = REMOTE_MAX_CONNECTIONS;
};

// Listens on this process's socket in the per-user directory (or on `socketPath` when given, for
// tests). 0 on success, -1 when the directory or the socket cannot be set up.
int RemoteServerOpen(RemoteServer* server, const std::string& socketPath = std::string());
// On the UI thread: answers every waiting request with the handler. Returns how many it answered.
// Safe to call again from inside a handler (a modal dialog's nested loop).
int RemoteServerDrain(RemoteServer* server, const RemoteHandler& handler);
// The same for the waiting requests that `accept` lets through only, in their order; the others
// keep waiting, and the wake descriptor stays readable for the full drain that answers them later
// (a long add answers Stop and exit this way). Returns how many it answered.
int RemoteServerDrainMatching(RemoteServer* server, const RemoteHandler& handler,
                              const std::function<bool(const RemoteRequest&)>& accept);
// On the UI thread, when a handler is about to wait for the user (a modal dialog opens inside it):
// every request being answered now gets `result` at once, so its sender goes on, and the
// handlers' own results are dropped when they return. Returns how many were answered.
int RemoteServerAnswerNow(RemoteServer* server, int32_t result);
// Stops listening, removes the socket, ends the channel thread and closes every connection;
// waiting senders get no answer (their connection closes). Call it from the UI thread after the
// message loop, never from inside a handler.
void RemoteServerClose(RemoteServer* server);

}  // namespace plovex
