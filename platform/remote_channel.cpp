// The remote channel: Unix sockets in the per-user directory, one thread polling every connection
// and reading its requests, the UI thread answering them through RemoteServerDrain.
#include "platform/remote_channel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plovex {

namespace {

constexpr char WIRE_MAGIC[4] = {'P', 'L', 'V', 'X'};
// magic, message, wParam, lParam, flags, cbData, dwData
constexpr size_t WIRE_HEADER_SIZE = 4 + 4 + 8 + 8 + 4 + 4 + 8;

template <typename T>
void Put(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
template <typename T>
T Get(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Decodes a request header. False for one the channel refuses (a wrong mark, a record too large,
// bytes without a record).
bool DecodeHeader(const unsigned char* h, RemoteRequest* request, uint32_t* size) {
  if (std::memcmp(h, WIRE_MAGIC, 4) != 0) return false;
  request->message = Get<uint32_t>(h + 4);
  request->wParam = Get<uint64_t>(h + 8);
  request->lParam = Get<int64_t>(h + 16);
  uint32_t flags = Get<uint32_t>(h + 24);
  *size = Get<uint32_t>(h + 28);
  request->dwData = Get<uint64_t>(h + 32);
  request->hasRecord = (flags & 1) != 0;
  return *size <= REMOTE_MAX_RECORD && (request->hasRecord || *size == 0);
}

bool PeerCredentials(int fd, uid_t* uid, pid_t* pid = nullptr) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  *uid = cred.uid;
  if (pid) *pid = cred.pid;
  return true;
}

bool PeerUid(int fd, uid_t* uid) {
  return PeerCredentials(fd, uid);
}

// Waits until the connection is ready for `events`. False when the player showed no sign of work
// for the connection's time limit (timedOut is then set).
bool WaitReady(RemoteConnection* c, short events) {
  using Clock = std::chrono::steady_clock;
  pollfd p{c->fd, events, 0};
  if (c->timeoutMs < 0) {
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    return true;
  }
  unsigned long long ticks = 0;
  RemotePeerWorking(c->peerPid, &ticks);
  Clock::time_point quietSince = Clock::now();
  const auto limit = std::chrono::milliseconds(c->timeoutMs);
  for (;;) {
    const int r = poll(&p, 1, std::min(c->timeoutMs, 100));
    if (r > 0 || (r < 0 && errno != EINTR)) return true;  // ready, or the next call says why
    const Clock::time_point now = Clock::now();
    if (RemotePeerWorking(c->peerPid, &ticks))
      quietSince = now;
    else if (now - quietSince >= limit) {
      c->timedOut = true;
      return false;
    }
  }
}

bool WriteAll(RemoteConnection* c, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = send(c->fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitReady(c, POLLOUT)) return false;
      continue;
    }
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ReadAll(RemoteConnection* c, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t r = recv(c->fd, p, n, MSG_DONTWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitReady(c, POLLIN)) return false;
      continue;
    }
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A directory is safe when it is a real directory (not a link), ours, and closed to others.
bool SafeDirectory(const std::string& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0) return chmod(dir.c_str(), 0700) == 0;
  return true;
}

bool MakeDirectory(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return SafeDirectory(dir);
}

}  // namespace

// One client: what it has sent so far, the request the UI thread owes it an answer to, and the
// answer bytes still to send.
struct RemoteServerConnection {
  int fd = -1;
  std::string input;
  std::shared_ptr<RemotePending> waiting;
  std::string output;
  std::chrono::steady_clock::time_point lastActive;
};

namespace {

using Clock = std::chrono::steady_clock;
using ConnectionList = std::vector<std::unique_ptr<RemoteServerConnection>>;

void Signal(int eventFd) {
  uint64_t one = 1;
  ssize_t ignored = write(eventFd, &one, sizeof one);
  (void)ignored;
}

// Takes a request the UI thread has not begun out of the queue; one it is answering stays owned by
// the shared pointer until it is done.
void Withdraw(RemoteServer* server, RemoteServerConnection& c) {
  if (!c.waiting) return;
  std::lock_guard<std::mutex> hold(server->lock);
  if (!c.waiting->taken) {
    auto it = std::find(server->pending.begin(), server->pending.end(), c.waiting);
    if (it != server->pending.end()) server->pending.erase(it);
  }
  c.waiting.reset();
}

// Queues the request at the head of what the client sent, once it is complete and the answer to
// the one before has gone out. False for a request the channel refuses.
bool TakeRequest(RemoteServer* server, RemoteServerConnection& c) {
  if (c.waiting || !c.output.empty() || c.input.size() < WIRE_HEADER_SIZE) return true;
  auto item = std::make_shared<RemotePending>();
  uint32_t size = 0;
  if (!DecodeHeader(reinterpret_cast<const unsigned char*>(c.input.data()), &item->request, &size))
    return false;
  if (c.input.size() < WIRE_HEADER_SIZE + size) return true;
  item->request.data = c.input.substr(WIRE_HEADER_SIZE, size);
  c.input.erase(0, WIRE_HEADER_SIZE + size);
  c.waiting = item;
  {
    std::lock_guard<std::mutex> hold(server->lock);
    server->pending.push_back(std::move(item));
  }
  Signal(server->wakeFd);
  return true;
}

// Reads what the client sent. False when the connection must close (the client left, or sent
// more than one request can hold).
bool ReadFromClient(RemoteServerConnection& c) {
  char buffer[4096];
  for (;;) {
    const ssize_t r = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (r <= 0) return false;
    c.input.append(buffer, static_cast<size_t>(r));
    if (c.input.size() > 2 * (WIRE_HEADER_SIZE + REMOTE_MAX_RECORD)) return false;
  }
  c.lastActive = Clock::now();
  return true;
}

// Sends what can be sent of the answer. False when the client is gone.
bool WriteToClient(RemoteServerConnection& c) {
  while (!c.output.empty()) {
    const ssize_t w = send(c.fd, c.output.data(), c.output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (w <= 0) return false;
    c.output.erase(0, static_cast<size_t>(w));
  }
  c.lastActive = Clock::now();
  return true;
}

void CloseConnection(RemoteServer* server, ConnectionList& connections, size_t index) {
  Withdraw(server, *connections[index]);
  close(connections[index]->fd);
  connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(index));
}

// The connection idle the longest that is owed nothing; connections.size() when every one waits
// for an answer.
size_t OldestIdle(const ConnectionList& connections) {
  size_t oldest = connections.size();
  for (size_t i = 0; i < connections.size(); ++i) {
    if (connections[i]->waiting || !connections[i]->output.empty()) continue;
    if (oldest == connections.size() ||
        connections[i]->lastActive < connections[oldest]->lastActive)
      oldest = i;
  }
  return oldest;
}

// Accepts every waiting client. False when a client could not be taken in (every connection owes
// an answer and no descriptor is left): the caller stops polling the socket for a moment instead
// of spinning on it.
bool AcceptClients(RemoteServer* server, ConnectionList& connections) {
  for (;;) {
    if (connections.size() >= server->maxConnections) {
      // Room for the newcomer, so a second start looking for the player is always served.
      const size_t oldest = OldestIdle(connections);
      if (oldest == connections.size()) return false;
      CloseConnection(server, connections, oldest);
    }
    int fd = accept4(server->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE) {
        const size_t oldest = OldestIdle(connections);
        if (oldest == connections.size()) return false;
        CloseConnection(server, connections, oldest);
        continue;
      }
      return true;  // none left
    }
    uid_t peer = 0;
    if (!PeerUid(fd, &peer) || !RemotePeerAllowed(peer, server->ownUid)) {
      close(fd);  // another user: no answer at all
      continue;
    }
    auto c = std::make_unique<RemoteServerConnection>();
    c->fd = fd;
    c->lastActive = Clock::now();
    connections.push_back(std::move(c));
  }
}

// Moves finished answers from the UI thread to their connections' output.
void CollectAnswers(RemoteServer* server, ConnectionList& connections) {
  uint64_t count = 0;
  ssize_t ignored = read(server->answerFd, &count, sizeof count);
  (void)ignored;
  std::lock_guard<std::mutex> hold(server->lock);
  for (auto& c : connections) {
    if (c->waiting && c->waiting->done) {
      const int32_t answer = c->waiting->result;
      c->output.append(reinterpret_cast<const char*>(&answer), sizeof answer);
      c->waiting.reset();
    }
  }
}

void ChannelLoop(RemoteServer* server) {
  ConnectionList connections;
  std::vector<pollfd> fds;
  const auto idleLimit = std::chrono::milliseconds(server->idleTimeoutMs);
  Clock::time_point acceptPausedUntil{};
  for (;;) {
    fds.clear();
    fds.push_back({server->stopFd, POLLIN, 0});
    const bool accepting = Clock::now() >= acceptPausedUntil;
    fds.push_back({server->listenFd, static_cast<short>(accepting ? POLLIN : 0), 0});
    fds.push_back({server->answerFd, POLLIN, 0});
    const Clock::time_point now = Clock::now();
    int timeout = accepting ? -1 : 100;
    for (auto& c : connections) {
      short events = c->output.empty() ? POLLIN : POLLOUT;
      fds.push_back({c->fd, events, 0});
      if (!c->waiting && c->output.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(c->lastActive + idleLimit - now)
                .count();
        const int ms = static_cast<int>(std::max<long long>(0, left)) + 1;
        if (timeout < 0 || ms < timeout) timeout = ms;
      }
    }
    if (poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    if (fds[2].revents != 0) CollectAnswers(server, connections);
    // Connections in the order they were polled; an index moves down when one before it closes.
    const Clock::time_point after = Clock::now();
    for (size_t i = 0, f = 3; i < connections.size(); ++f) {
      RemoteServerConnection& c = *connections[i];
      const short revents = f < fds.size() && fds[f].fd == c.fd ? fds[f].revents : 0;
      bool keep = true;
      if (revents & POLLOUT) keep = WriteToClient(c);
      if (keep && (revents & POLLIN)) keep = ReadFromClient(c);
      if (keep && (revents & (POLLERR | POLLNVAL))) keep = false;
      if (keep && (revents & POLLHUP) && !(revents & POLLIN)) keep = false;
      if (keep && !c.waiting && c.output.empty() && after - c.lastActive >= idleLimit) {
        keep = false;  // idle too long
      }
      if (keep && !c.output.empty()) keep = WriteToClient(c);  // answers collected just now
      if (keep) keep = TakeRequest(server, c);
      if (keep) {
        ++i;
      } else {
        CloseConnection(server, connections, i);
      }
    }
    if ((fds[1].revents & POLLIN) && !AcceptClients(server, connections)) {
      acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
    }
  }
  // Answers given just before the stop (the answer to "exit" itself) still go out.
  CollectAnswers(server, connections);
  for (auto& c : connections) WriteToClient(*c);
  {
    std::lock_guard<std::mutex> hold(server->lock);
    server->closing = true;
  }
  while (!connections.empty()) CloseConnection(server, connections, connections.size() - 1);
}

}  // namespace

namespace {

// The state letter and the processor time of a process's main thread; false when it is gone.
bool ReadThreadStat(pid_t pid, char* state, unsigned long long* ticks) {
  if (pid <= 0) return false;
  const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1024];
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return false;
  buffer[n] = '\0';
  // "pid (name) state ppid ...": the name may hold anything, so the fields start after the last ')'.
  const char* fields = std::strrchr(buffer, ')');
  if (!fields || fields[1] != ' ') return false;
  *state = fields[2];
  // Fields 14 and 15 (user and system time) follow the state, field 3.
  unsigned long long user = 0, system = 0;
  const char* p = fields + 2;
  for (int field = 3; field < 14 && p; ++field) {
    p = std::strchr(p, ' ');
    if (p) ++p;
  }
  if (!p || std::sscanf(p, "%llu %llu", &user, &system) != 2) return false;
  *ticks = user + system;
  return true;
}

char ProcessState(pid_t pid) {
  char state = 0;
  unsigned long long ticks = 0;
  return ReadThreadStat(pid, &state, &ticks) ? state : 0;
}

}  // namespace

bool RemotePeerWorking(pid_t pid, unsigned long long* cpuTicks) {
  char state = 0;
  unsigned long long ticks = 0;
  if (!ReadThreadStat(pid, &state, &ticks)) return false;
  const bool used = ticks != *cpuTicks;
  *cpuTicks = ticks;
  if (state == 'T' || state == 't' || state == 'Z' || state == 'X' || state == 'x') return false;
  return state == 'R' || state == 'D' || used;
}

bool RemoteProcessStopped(pid_t pid) {
  const char state = ProcessState(pid);
  return state == 'T' || state == 't';
}

bool RemotePeerAllowed(uid_t peerUid, uid_t ownUid) {
  return peerUid == ownUid;
}

int RemoteDirectory(std::string* dir) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string d = std::string(runtime) + "/plovex";
    // A socket path must fit sun_path (108 bytes) with its file name.
    if (d.size() + 32 < sizeof(sockaddr_un::sun_path) && MakeDirectory(d)) {
      *dir = d;
      return 0;
    }
  }
  std::string d = "/tmp/plovex-" + std::to_string(geteuid());
  if (!MakeDirectory(d)) return -1;
  *dir = d;
  return 0;
}

std::string RemoteSocketPath(const std::string& dir, pid_t pid) {
  return dir + "/player-" + std::to_string(pid) + ".sock";
}

std::vector<RemotePlayerInfo> ListRunningPlayers() {
  std::vector<RemotePlayerInfo> players;
  std::string dir;
  if (RemoteDirectory(&dir) != 0) return players;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return players;
  std::vector<std::pair<long long, RemotePlayerInfo>> found;
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    if (std::strncmp(name, "player-", 7) != 0) continue;
    char* end = nullptr;
    long pid = std::strtol(name + 7, &end, 10);
    if (end == name + 7 || std::strcmp(end, ".sock") != 0 || pid <= 0) continue;
    std::string path = dir + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) continue;
    RemoteConnection probe;
    if (RemoteConnect(path, &probe) != 0) {
      const int why = errno;
      // A player that takes no connections now (stopped, its queue full) is still listed, so
      // that a start can tell it does not answer rather than take it for none; the socket of a
      // process that still runs is never removed.
      const bool alive = kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
      if (!alive && (why == ECONNREFUSED || why == ENOENT)) unlink(path.c_str());  // it died
      if (!probe.timedOut && !(alive && RemoteProcessStopped(static_cast<pid_t>(pid)))) continue;
    }
    RemoteDisconnect(&probe);
    RemotePlayerInfo info;
    info.socketPath = path;
    info.pid = static_cast<pid_t>(pid);
    char exe[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = readlink(link.c_str(), exe, sizeof exe - 1);
    if (n > 0) info.programFile.assign(exe, static_cast<size_t>(n));
    found.emplace_back(
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
        std::move(info));
  }
  closedir(d);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second.pid > b.second.pid;
  });
  for (auto& f : found) players.push_back(std::move(f.second));
  return players;
}

int RemoteConnect(const std::string& socketPath, RemoteConnection* connection) {
  connection->fd = -1;
  connection->peerPid = 0;
  connection->timedOut = false;
  sockaddr_un addr;
  if (!FillAddress(socketPath, &addr)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // Not blocking: a player that takes no connections (stopped, its queue full) makes connect
  // fail at once with EAGAIN instead of waiting for it.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int saved = errno;
    close(fd);
    if (saved == EAGAIN) connection->timedOut = true;
    errno = saved;
    return -1;
  }
  // Talk only to a player of our own user.
  uid_t peer = 0;
  pid_t peerPid = 0;
  if (!PeerCredentials(fd, &peer, &peerPid) || !RemotePeerAllowed(peer, geteuid())) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  connection->fd = fd;
  connection->peerPid = peerPid;
  return 0;
}

int RemoteSend(RemoteConnection* connection, const RemoteRequest& request, int32_t* result) {
  connection->timedOut = false;
  if (connection->fd < 0) return -1;
  if (request.data.size() > REMOTE_MAX_RECORD || (!request.hasRecord && !request.data.empty()))
    return -1;
  unsigned char h[WIRE_HEADER_SIZE];
  std::memcpy(h, WIRE_MAGIC, 4);
  Put<uint32_t>(h + 4, request.message);
  Put<uint64_t>(h + 8, request.wParam);
  Put<int64_t>(h + 16, request.lParam);
  Put<uint32_t>(h + 24, request.hasRecord ? 1u : 0u);
  Put<uint32_t>(h + 28, static_cast<uint32_t>(request.data.size()));
  Put<uint64_t>(h + 32, request.dwData);
  if (!WriteAll(connection, h, sizeof h)) return -1;
  if (!request.data.empty() && !WriteAll(connection, request.data.data(), request.data.size()))
    return -1;
  int32_t answer = 0;
  if (!ReadAll(connection, &answer, sizeof answer)) return -1;
  *result = answer;
  return 0;
}

void RemoteDisconnect(RemoteConnection* connection) {
  if (connection->fd >= 0) close(connection->fd);
  connection->fd = -1;
}

int RemoteServerOpen(RemoteServer* server, const std::string& socketPath) {
  server->ownUid = geteuid();
  server->closing = false;
  std::string path = socketPath;
  if (path.empty()) {
    std::string dir;
    if (RemoteDirectory(&dir) != 0) return -1;
    path = RemoteSocketPath(dir, getpid());
  }
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  unlink(path.c_str());  // left by an earlier process that had our process id
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      chmod(path.c_str(), 0600) != 0 || listen(fd, SOMAXCONN) != 0) {
    close(fd);
    unlink(path.c_str());
    return -1;
  }
  server->socketPath = path;
  server->listenFd = fd;
  server->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  server->answerFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  server->stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (server->wakeFd < 0 || server->answerFd < 0 || server->stopFd < 0 ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    RemoteServerClose(server);
    return -1;
  }
  server->ioThread = std::thread(ChannelLoop, server);
  return 0;
}

namespace {

// Answers the first waiting request that accept lets through (any, without one); false when none
// is waiting.
bool AnswerNext(RemoteServer* server, const RemoteHandler& handler,
                const std::function<bool(const RemoteRequest&)>* accept) {
  std::shared_ptr<RemotePending> item;
  {
    std::lock_guard<std::mutex> hold(server->lock);
    auto it = server->pending.begin();
    if (accept) {
      it = std::find_if(it, server->pending.end(),
                        [accept](const auto& p) { return (*accept)(p->request); });
    }
    if (it == server->pending.end()) return false;
    item = std::move(*it);
    server->pending.erase(it);
    item->taken = true;
    server->answering.push_back(item);
  }
  int32_t result = handler(item->request);
  bool answeredEarly = false;
  {
    std::lock_guard<std::mutex> hold(server->lock);
    auto at = std::find(server->answering.begin(), server->answering.end(), item);
    if (at != server->answering.end()) server->answering.erase(at);
    answeredEarly = item->done;
    if (!answeredEarly) {
      item->result = result;
      item->done = true;
    }
  }
  if (!answeredEarly) Signal(server->answerFd);
  return true;
}

}  // namespace

int RemoteServerDrain(RemoteServer* server, const RemoteHandler& handler) {
  int answeredCount = 0;
  {
    uint64_t count = 0;
    ssize_t ignored = read(server->wakeFd, &count, sizeof count);
    (void)ignored;
  }
  while (AnswerNext(server, handler, nullptr)) ++answeredCount;
  return answeredCount;
}

int RemoteServerDrainMatching(RemoteServer* server, const RemoteHandler& handler,
                              const std::function<bool(const RemoteRequest&)>& accept) {
  int answeredCount = 0;
  while (AnswerNext(server, handler, &accept)) ++answeredCount;
  return answeredCount;
}

int RemoteServerAnswerNow(RemoteServer* server, int32_t result) {
  int answered = 0;
  {
    std::lock_guard<std::mutex> hold(server->lock);
    for (const auto& item : server->answering) {
      if (item->done) continue;
      item->result = result;
      item->done = true;
      ++answered;
    }
  }
  if (answered > 0) Signal(server->answerFd);
  return answered;
}

void RemoteServerClose(RemoteServer* server) {
  if (server->stopFd >= 0) Signal(server->stopFd);
  if (server->ioThread.joinable()) server->ioThread.join();
  {
    std::lock_guard<std::mutex> hold(server->lock);
    server->closing = true;
    server->pending.clear();
    server->answering.clear();
  }
  if (server->listenFd >= 0) {
    close(server->listenFd);
    unlink(server->socketPath.c_str());
  }
  for (int* fd : {&server->wakeFd, &server->answerFd, &server->stopFd}) {
    if (*fd >= 0) close(*fd);
  }
  server->listenFd = server->wakeFd = server->answerFd = server->stopFd = -1;
}

}  // namespace plovex
