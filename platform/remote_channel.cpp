// The remote channel: Unix sockets in the per-user directory, one thread per connection reading
// requests, the UI thread answering them through RemoteServerDrain.
#include "platform/remote_channel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plovex {

namespace {

constexpr char WIRE_MAGIC[4] = {'P', 'L', 'V', 'X'};
// magic, message, wParam, lParam, flags, cbData, dwData
constexpr size_t WIRE_HEADER_SIZE = 4 + 4 + 8 + 8 + 4 + 4 + 8;
constexpr int MAX_CONNECTIONS = 64;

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

bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t r = recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool ReadRequest(int fd, RemoteRequest* request) {
  unsigned char h[WIRE_HEADER_SIZE];
  if (!ReadAll(fd, h, sizeof h)) return false;
  if (std::memcmp(h, WIRE_MAGIC, 4) != 0) return false;
  request->message = Get<uint32_t>(h + 4);
  request->wParam = Get<uint64_t>(h + 8);
  request->lParam = Get<int64_t>(h + 16);
  uint32_t flags = Get<uint32_t>(h + 24);
  uint32_t size = Get<uint32_t>(h + 28);
  request->dwData = Get<uint64_t>(h + 32);
  request->hasRecord = (flags & 1) != 0;
  if (size > REMOTE_MAX_RECORD || (!request->hasRecord && size != 0)) return false;
  request->data.assign(size, '\0');
  return size == 0 || ReadAll(fd, request->data.data(), size);
}

bool PeerUid(int fd, uid_t* uid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  *uid = cred.uid;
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

void ServeConnection(RemoteServer* server, RemoteConnectionThread* self) {
  RemoteRequest request;
  while (ReadRequest(self->fd, &request)) {
    RemotePending item;
    item.request = std::move(request);
    {
      std::unique_lock<std::mutex> hold(server->lock);
      if (server->closing) break;
      server->pending.push_back(&item);
      uint64_t one = 1;
      ssize_t ignored = write(server->wakeFd, &one, sizeof one);
      (void)ignored;
      server->answered.wait(hold, [&] { return item.done || server->closing; });
      if (!item.done) {
        // Closing. A request nobody took yet is withdrawn; one the UI thread is answering right
        // now is waited for, so nobody writes into a dead stack frame.
        if (!item.taken) {
          auto it = std::find(server->pending.begin(), server->pending.end(), &item);
          if (it != server->pending.end()) server->pending.erase(it);
        } else {
          server->answered.wait(hold, [&] { return item.done; });
        }
        break;
      }
    }
    int32_t answer = item.result;
    if (!WriteAll(self->fd, &answer, sizeof answer)) break;
    request = RemoteRequest();
  }
  self->finished = true;
}

void AcceptLoop(RemoteServer* server) {
  pollfd fds[2] = {{server->listenFd, POLLIN, 0}, {server->stopFd, POLLIN, 0}};
  for (;;) {
    fds[0].revents = fds[1].revents = 0;
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int fd = accept4(server->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    uid_t peer = 0;
    if (!PeerUid(fd, &peer) || !RemotePeerAllowed(peer, server->ownUid)) {
      close(fd);  // another user: no answer at all
      continue;
    }
    std::lock_guard<std::mutex> hold(server->lock);
    // Reap the threads of connections that ended.
    for (auto it = server->connections.begin(); it != server->connections.end();) {
      if (it->finished) {
        it->thread.join();
        close(it->fd);
        it = server->connections.erase(it);
      } else {
        ++it;
      }
    }
    if (server->closing || server->connections.size() >= MAX_CONNECTIONS) {
      close(fd);
      continue;
    }
    RemoteConnectionThread& c = server->connections.emplace_back();
    c.fd = fd;
    c.thread = std::thread(ServeConnection, server, &c);
  }
}

}  // namespace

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
      if (errno == ECONNREFUSED || errno == ENOENT) unlink(path.c_str());  // its player died
      continue;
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
  sockaddr_un addr;
  if (!FillAddress(socketPath, &addr)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  // Talk only to a player of our own user.
  uid_t peer = 0;
  if (!PeerUid(fd, &peer) || !RemotePeerAllowed(peer, geteuid())) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  connection->fd = fd;
  return 0;
}

int RemoteSend(RemoteConnection* connection, const RemoteRequest& request, int32_t* result) {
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
  if (!WriteAll(connection->fd, h, sizeof h)) return -1;
  if (!request.data.empty() && !WriteAll(connection->fd, request.data.data(), request.data.size()))
    return -1;
  int32_t answer = 0;
  if (!ReadAll(connection->fd, &answer, sizeof answer)) return -1;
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
      chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
    close(fd);
    unlink(path.c_str());
    return -1;
  }
  server->socketPath = path;
  server->listenFd = fd;
  server->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  server->stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (server->wakeFd < 0 || server->stopFd < 0) {
    RemoteServerClose(server);
    return -1;
  }
  server->acceptThread = std::thread(AcceptLoop, server);
  return 0;
}

int RemoteServerDrain(RemoteServer* server, const RemoteHandler& handler) {
  int answeredCount = 0;
  {
    uint64_t count = 0;
    ssize_t ignored = read(server->wakeFd, &count, sizeof count);
    (void)ignored;
  }
  for (;;) {
    RemotePending* item = nullptr;
    {
      std::lock_guard<std::mutex> hold(server->lock);
      if (server->pending.empty()) break;
      item = server->pending.front();
      server->pending.pop_front();
      item->taken = true;
    }
    int32_t result = handler(item->request);
    {
      std::lock_guard<std::mutex> hold(server->lock);
      item->result = result;
      item->done = true;
    }
    server->answered.notify_all();
    ++answeredCount;
  }
  return answeredCount;
}

void RemoteServerClose(RemoteServer* server) {
  if (server->stopFd >= 0) {
    uint64_t one = 1;
    ssize_t ignored = write(server->stopFd, &one, sizeof one);
    (void)ignored;
  }
  if (server->acceptThread.joinable()) server->acceptThread.join();
  {
    std::lock_guard<std::mutex> hold(server->lock);
    server->closing = true;
    for (auto& c : server->connections) shutdown(c.fd, SHUT_RDWR);
  }
  server->answered.notify_all();
  for (auto& c : server->connections) {
    if (c.thread.joinable()) c.thread.join();
    close(c.fd);
  }
  server->connections.clear();
  if (server->listenFd >= 0) {
    close(server->listenFd);
    unlink(server->socketPath.c_str());
  }
  if (server->wakeFd >= 0) close(server->wakeFd);
  if (server->stopFd >= 0) close(server->stopFd);
  server->listenFd = server->wakeFd = server->stopFd = -1;
}

}  // namespace plovex
