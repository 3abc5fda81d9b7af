// The remote channel between processes: requests and answers, the player list, stale sockets,
// the directory's safety, the peer check, the start-up lock and the sender count.
#include "platform/remote_channel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance_lock.h"
#include "tests/system/test_runtime_dir.h"

namespace plovex {
namespace {

// A stand-in for the UI thread: drains the server whenever requests wait.
struct DrainThread {
  RemoteServer* server;
  RemoteHandler handler;
  std::atomic<bool> stop{false};
  std::thread thread;
  DrainThread(RemoteServer* s, RemoteHandler h) : server(s), handler(std::move(h)) {
    thread = std::thread([this] {
      while (!stop) {
        pollfd p{server->wakeFd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) RemoteServerDrain(server, handler);
      }
    });
  }
  // Ends the stand-in before the server it drains is closed.
  void Join() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  ~DrainThread() { Join(); }
};

TEST(RemoteChannel, OnlyTheSameUserMayDrive) {
  struct Case {
    uid_t peer, own;
    bool allowed;
  } cases[] = {
      {1000, 1000, true}, {0, 0, true}, {1001, 1000, false}, {0, 1000, false}, {1000, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(RemotePeerAllowed(c.peer, c.own), c.allowed) << c.peer << " vs " << c.own;
}

TEST(RemoteChannel, RequestsAndRecordsArriveWholeAndAnswersComeBack) {
  TestRuntimeDir runtime;
  RemoteServer server;
  ASSERT_EQ(RemoteServerOpen(&server), 0);
  std::vector<RemoteRequest> seen;
  {
    DrainThread ui(&server, [&](const RemoteRequest& r) {
      seen.push_back(r);
      return r.hasRecord ? static_cast<int32_t>(r.data.size()) : static_cast<int32_t>(r.lParam);
    });
    RemoteConnection c;
    ASSERT_EQ(RemoteConnect(server.socketPath, &c), 0);
    int32_t result = 0;
    RemoteRequest plain;
    plain.message = 1024;
    plain.wParam = 0x1234567890ULL;
    plain.lParam = -7;
    ASSERT_EQ(RemoteSend(&c, plain, &result), 0);
    EXPECT_EQ(result, -7);
    RemoteRequest record;
    record.message = 74;
    record.hasRecord = true;
    record.dwData = 100;
    record.data = std::string("/music/a b.mp3\0", 15);
    ASSERT_EQ(RemoteSend(&c, record, &result), 0);
    EXPECT_EQ(result, 15);
    RemoteDisconnect(&c);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, 1024u);
  EXPECT_EQ(seen[0].wParam, 0x1234567890ULL);
  EXPECT_FALSE(seen[0].hasRecord);
  EXPECT_EQ(seen[1].dwData, 100u);
  EXPECT_EQ(seen[1].data, std::string("/music/a b.mp3\0", 15));
  RemoteServerClose(&server);
}

int ThreadCount() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)e;
    ++n;
  }
  return n;
}

// True when the server closed the connection within the time: readable, with nothing to read.
bool ClosedWithin(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return false;
  char c;
  return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

// Closes a server when the test leaves its scope, also on a failed assertion (its thread must not
// outlive it). Declared before the thread that drains the server, so that thread ends first.
struct ServerCloser {
  RemoteServer* server;
  ~ServerCloser() { RemoteServerClose(server); }
};

// Hundreds of clients at once are all answered by the channel's one thread; a refused request
// closes its connection at once; a full channel makes room for a newcomer by closing the
// connection idle the longest. (A long idle timeout here: a slow machine takes its time to get
// round 300 clients, and no connection may time out meanwhile.)
TEST(RemoteChannel, ManyClientsOneThreadAndRefused) {
  TestRuntimeDir runtime;
  RemoteServer server;
  server.idleTimeoutMs = 600000;
  server.maxConnections = 400;
  ASSERT_EQ(RemoteServerOpen(&server), 0);
  ServerCloser closer{&server};
  DrainThread ui(&server, [](const RemoteRequest& r) { return static_cast<int32_t>(r.lParam); });
  const int threadsBefore = ThreadCount();
  std::vector<RemoteConnection> clients(300);
  for (auto& c : clients) ASSERT_EQ(RemoteConnect(server.socketPath, &c), 0);
  RemoteRequest r;
  r.message = 1024;
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < clients.size(); ++i) {
      int32_t result = -1;
      r.lParam = static_cast<int64_t>(i);
      ASSERT_EQ(RemoteSend(&clients[i], r, &result), 0) << i;
      EXPECT_EQ(result, static_cast<int32_t>(i));
    }
  }
  EXPECT_EQ(ThreadCount(), threadsBefore) << "no thread per connection";
  for (auto& c : clients) RemoteDisconnect(&c);

  RemoteConnection bad;
  ASSERT_EQ(RemoteConnect(server.socketPath, &bad), 0);
  const std::string garbage(40, 'x');
  ASSERT_EQ(send(bad.fd, garbage.data(), garbage.size(), MSG_NOSIGNAL), 40);
  EXPECT_TRUE(ClosedWithin(bad.fd, 30000)) << "a refused request is closed at once";
  RemoteDisconnect(&bad);

  // Full: 400 idle connections, then one more client is still answered.
  std::vector<RemoteConnection> held(400);
  for (auto& c : held) ASSERT_EQ(RemoteConnect(server.socketPath, &c), 0);
  RemoteConnection late;
  ASSERT_EQ(RemoteConnect(server.socketPath, &late), 0);
  int32_t result = 0;
  r.lParam = 77;
  ASSERT_EQ(RemoteSend(&late, r, &result), 0);
  EXPECT_EQ(result, 77);
  EXPECT_TRUE(ClosedWithin(held[0].fd, 30000)) << "the oldest idle connection made room";
  for (auto& c : held) RemoteDisconnect(&c);
  RemoteDisconnect(&late);
}

// While a long add runs only the requests it lets through are answered, whoever sent them first;
// the others keep waiting in their order, and the wake stays up for the drain that answers them.
TEST(RemoteChannel, MatchingDrainAnswersOnlyWhatItLetsThrough) {
  TestRuntimeDir runtime;
  RemoteServer server;
  ASSERT_EQ(RemoteServerOpen(&server), 0);
  ServerCloser closer{&server};
  constexpr uint32_t LET_THROUGH = 273;
  std::vector<int64_t> answered;
  auto handler = [&](const RemoteRequest& r) {
    answered.push_back(r.lParam);
    return static_cast<int32_t>(r.lParam);
  };
  std::vector<std::thread> senders;
  std::atomic<int> replies{0};
  const uint32_t messages[] = {1024, LET_THROUGH, 1024, LET_THROUGH};
  for (int i = 0; i < 4; ++i) {
    senders.emplace_back([&, i] {
      RemoteConnection c;
      if (RemoteConnect(server.socketPath, &c) != 0) return;
      RemoteRequest r;
      r.message = messages[i];
      r.lParam = i;
      int32_t result = -1;
      if (RemoteSend(&c, r, &result) == 0 && result == i) ++replies;
      RemoteDisconnect(&c);
    });
    // One at a time, so the order they wait in is known.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < until;) {
      {
        std::lock_guard<std::mutex> hold(server.lock);
        if (server.pending.size() == static_cast<size_t>(i + 1)) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  const int first = RemoteServerDrainMatching(
      &server, handler, [](const RemoteRequest& r) { return r.message == LET_THROUGH; });
  EXPECT_EQ(first, 2);
  EXPECT_EQ(answered, (std::vector<int64_t>{1, 3}));
  pollfd wake{server.wakeFd, POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 1) << "the rest still wake the UI thread";
  EXPECT_EQ(RemoteServerDrain(&server, handler), 2);
  EXPECT_EQ(answered, (std::vector<int64_t>{1, 3, 0, 2}));
  for (auto& t : senders) t.join();
  EXPECT_EQ(replies, 4);
}

TEST(RemoteChannel, IdleConnectionTimesOut) {
  TestRuntimeDir runtime;
  RemoteServer server;
  server.idleTimeoutMs = 300;
  ASSERT_EQ(RemoteServerOpen(&server), 0);
  ServerCloser closer{&server};
  DrainThread ui(&server, [](const RemoteRequest& r) { return static_cast<int32_t>(r.lParam); });
  RemoteConnection idle;
  ASSERT_EQ(RemoteConnect(server.socketPath, &idle), 0);
  EXPECT_TRUE(ClosedWithin(idle.fd, 30000)) << "an idle connection times out";
  RemoteDisconnect(&idle);
}

// A child process listening on the socket of a player with its pid, then doing `what`: nothing
// at all (a socket that accepts and never answers), or serving requests with `handler` from its
// main thread, as a player's UI thread does.
pid_t StartChildPlayer(const std::string& dir, RemoteHandler handler) {
  const pid_t child = fork();
  if (child != 0) return child;
  const std::string path = RemoteSocketPath(dir, getpid());
  if (!handler) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0)
      _exit(3);
    for (;;) pause();
  }
  RemoteServer server;
  if (RemoteServerOpen(&server, path) != 0) _exit(3);
  for (;;) {
    pollfd p{server.wakeFd, POLLIN, 0};
    if (poll(&p, 1, -1) > 0) RemoteServerDrain(&server, handler);
  }
}

// Waits until the child's socket takes connections.
bool Listening(const std::string& dir, pid_t child) {
  for (int i = 0; i < 3000; ++i) {
    RemoteConnection c;
    if (RemoteConnect(RemoteSocketPath(dir, child), &c) == 0) {
      RemoteDisconnect(&c);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void EndChild(pid_t child) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Every exchange has a time limit: a socket that accepts and never answers, and a player stopped
// with SIGSTOP, are given up (and said to be silent, not gone); a player whose UI thread works on
// a request for longer than the limit is waited for; a stopped player that continues answers.
TEST(RemoteChannel, APlayerThatDoesNotAnswerIsGivenUpAndOneThatWorksIsWaitedFor) {
  TestRuntimeDir runtime;
  std::string dir;
  ASSERT_EQ(RemoteDirectory(&dir), 0);
  RemoteRequest version;
  int32_t result = 0;

  const pid_t mute = StartChildPlayer(dir, nullptr);
  ASSERT_TRUE(Listening(dir, mute));
  RemoteConnection c;
  ASSERT_EQ(RemoteConnect(RemoteSocketPath(dir, mute), &c), 0);
  EXPECT_EQ(c.peerPid, mute);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RemoteSend(&c, version, &result), -1);
  EXPECT_TRUE(c.timedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "bounded";
  RemoteDisconnect(&c);
  EndChild(mute);

  // Busy for three seconds on each request (the processor in use, as a long add is), then 7.
  const pid_t busy = StartChildPlayer(dir, [](const RemoteRequest& r) {
    if (r.lParam == 1) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      volatile unsigned spin = 0;
      while (std::chrono::steady_clock::now() < until) spin = spin + 1;
    }
    return 7;
  });
  ASSERT_TRUE(Listening(dir, busy));
  ASSERT_EQ(RemoteConnect(RemoteSocketPath(dir, busy), &c), 0);
  RemoteRequest slow;
  slow.lParam = 1;
  EXPECT_EQ(RemoteSend(&c, slow, &result), 0) << "working: waited for";
  EXPECT_EQ(result, 7);
  // Stopped: the same connection is given up; continued, it answers again.
  ASSERT_EQ(kill(busy, SIGSTOP), 0);
  EXPECT_EQ(RemoteSend(&c, version, &result), -1);
  EXPECT_TRUE(c.timedOut);
  RemoteDisconnect(&c);
  ASSERT_EQ(kill(busy, SIGCONT), 0);
  ASSERT_EQ(RemoteConnect(RemoteSocketPath(dir, busy), &c), 0);
  result = 0;
  EXPECT_EQ(RemoteSend(&c, version, &result), 0);
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(c.timedOut);
  RemoteDisconnect(&c);
  // A player that goes away is gone, not silent.
  EndChild(busy);
  EXPECT_NE(RemoteConnect(RemoteSocketPath(dir, busy), &c), 0);
  EXPECT_FALSE(c.timedOut);
}

TEST(RemoteChannel, DirectoryAndSocketAreClosedToOthers) {
  TestRuntimeDir runtime;
  RemoteServer server;
  ASSERT_EQ(RemoteServerOpen(&server), 0);
  std::string dir;
  ASSERT_EQ(RemoteDirectory(&dir), 0);
  EXPECT_EQ(dir, runtime.path + "/plovex");
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(server.socketPath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  RemoteServerClose(&server);
  EXPECT_NE(access(server.socketPath.c_str(), F_OK), 0) << "socket removed at close";

  // A directory opened to others is closed again; a symbolic link in its place is refused.
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(RemoteDirectory(&dir), 0);
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(rmdir(dir.c_str()), 0);
  std::string elsewhere = runtime.path + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), dir.c_str()), 0);
  std::string got;
  ASSERT_EQ(RemoteDirectory(&got), 0);
  EXPECT_EQ(got.rfind("/tmp/plovex-", 0), 0u) << "falls back to /tmp, not through the link";
}

TEST(RemoteChannel, ListingFindsLivePlayersAndRemovesDeadOnes) {
  TestRuntimeDir runtime;
  RemoteServer server;
  ASSERT_EQ(RemoteServerOpen(&server), 0);
  std::string dir;
  ASSERT_EQ(RemoteDirectory(&dir), 0);

  // A dead player: its socket file stays, nobody listens.
  std::string dead = RemoteSocketPath(dir, 999999);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, dead.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  ASSERT_EQ(access(dead.c_str(), F_OK), 0);

  std::vector<RemotePlayerInfo> players = ListRunningPlayers();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].pid, getpid());
  EXPECT_EQ(players[0].socketPath, server.socketPath);
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(players[0].programFile, std::string(exe, static_cast<size_t>(n)));
  EXPECT_NE(access(dead.c_str(), F_OK), 0) << "the dead player's socket is removed";
  RemoteServerClose(&server);
  EXPECT_TRUE(ListRunningPlayers().empty());
}

// A real connection from another user is refused by the server, whatever the client does.
TEST(RemoteChannel, ConnectionFromAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  TestRuntimeDir runtime;
  // An open directory and socket, so that only the peer check stands in the way.
  std::string open = runtime.path + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(chmod(runtime.path.c_str(), 0755), 0);
  RemoteServer server;
  ASSERT_EQ(RemoteServerOpen(&server, open + "/player.sock"), 0);
  ASSERT_EQ(chmod(server.socketPath.c_str(), 0666), 0);
  std::atomic<int> handled{0};
  auto ui = std::make_unique<DrainThread>(&server, [&](const RemoteRequest&) {
    ++handled;
    return 5890;
  });
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, server.socketPath.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
    RemoteConnection c{fd};
    RemoteRequest r;
    r.message = 1024;
    int32_t result = 0;
    _exit(RemoteSend(&c, r, &result) == 0 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: no such user, 4: could not connect";
  EXPECT_EQ(handled.load(), 0);
  // The same user is still served.
  RemoteConnection c;
  ASSERT_EQ(RemoteConnect(server.socketPath, &c), 0);
  RemoteRequest r;
  int32_t result = 0;
  ASSERT_EQ(RemoteSend(&c, r, &result), 0);
  EXPECT_EQ(result, 5890);
  RemoteDisconnect(&c);
  ui.reset();  // the stand-in UI thread ends before the server closes
  RemoteServerClose(&server);
}

// The first copy holds the lock; a copy that starts meanwhile waits and learns that it waited;
// two waiting copies go on together.
TEST(InstanceLock, WaitersGoOnTogetherAfterTheFirstCopy) {
  TestRuntimeDir runtime;
  InitLock first;
  ASSERT_EQ(InitLockAcquire(&first), 0);
  EXPECT_FALSE(first.waited);
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  // Each waiter, once in, holds the lock until the test has heard from both (or 20 s): a second
  // waiter that waited for the first would not get in while the first holds it.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    if (child == 0) {
      close(go[1]);
      if (write(ready[1], "r", 1) != 1) _exit(2);
      InitLock lock;
      if (InitLockAcquire(&lock) != 0) _exit(2);
      char c = lock.waited ? 'w' : 'n';
      if (write(pipes[1], &c, 1) != 1) _exit(2);
      pollfd released{go[0], POLLIN, 0};
      poll(&released, 1, 20000);
      InitLockRelease(&lock);
      _exit(0);
    }
  }
  close(go[0]);
  // Both are on their way to the lock; they are waiting once they sleep (in the lock: nothing
  // else they do on the way sleeps).
  for (int i = 0; i < 2; ++i) {
    char r;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
  }
  auto sleeping = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
  };
  for (int i = 0; i < 20000 && !(sleeping(children[0]) && sleeping(children[1])); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pollfd p{pipes[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "nobody passes while the first copy holds the lock";
  InitLockRelease(&first);
  char got[2] = {0, 0};
  for (char& c : got) {
    pollfd in{pipes[0], POLLIN, 0};
    if (poll(&in, 1, 10000) != 1) break;
    ASSERT_EQ(read(pipes[0], &c, 1), 1);
  }
  close(go[1]);  // both may leave now
  EXPECT_EQ(got[0], 'w');
  EXPECT_EQ(got[1], 'w') << "the second waiter did not get in while the first held the lock";
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  close(pipes[0]);
  close(pipes[1]);
  close(ready[0]);
  close(ready[1]);
}

TEST(InstanceLock, SenderCountKnowsTheFirstSender) {
  TestRuntimeDir runtime;
  SenderSemaphore a, b;
  ASSERT_EQ(SenderSemaphoreOpen(&a, true), 0);
  EXPECT_TRUE(a.first);
  ASSERT_EQ(SenderSemaphoreOpen(&b, false), 0);
  EXPECT_FALSE(b.first);
  EXPECT_FALSE(SenderSemaphoreWait(&a, 10)) << "initial count 0";
  SenderSemaphoreRelease(&b);
  EXPECT_TRUE(SenderSemaphoreWait(&a, 10));
  SenderSemaphoreClose(&b);
  SenderSemaphoreClose(&a);
  SenderSemaphore c;
  ASSERT_EQ(SenderSemaphoreOpen(&c, false), 0);
  EXPECT_TRUE(c.first) << "the first sender removed the name when done";
  SenderSemaphoreClose(&c);
}

// The count lives in the per-user directory: nothing of it sits where another user could make or
// take it first, and a file there that is not this user's count is refused, not used.
TEST(InstanceLock, SenderCountIsTheUsersOwn) {
  TestRuntimeDir runtime;
  SenderSemaphore a;
  ASSERT_EQ(SenderSemaphoreOpen(&a, false), 0);
  EXPECT_EQ(a.name, runtime.path + "/plovex/senders");
  struct stat st {};
  ASSERT_EQ(stat((runtime.path + "/plovex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  SenderSemaphoreClose(&a);

  const std::string name = runtime.path + "/plovex/senders";
  ASSERT_EQ(symlink("/dev/zero", name.c_str()), 0);
  SenderSemaphore b;
  EXPECT_EQ(SenderSemaphoreOpen(&b, false), -1) << "a link is not followed";
  ASSERT_EQ(unlink(name.c_str()), 0);
  if (geteuid() == 0) {
    FILE* f = std::fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fwrite(std::string(sizeof(sem_t), '\0').data(), 1, sizeof(sem_t), f);
    std::fclose(f);
    ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
    EXPECT_EQ(SenderSemaphoreOpen(&b, false), -1) << "another user's file is not used";
    ASSERT_EQ(SenderSemaphoreOpen(&b, true), 0) << "a copy alone removes what is left";
    EXPECT_TRUE(b.first);
    SenderSemaphoreClose(&b);
  }
}

}  // namespace
}  // namespace plovex
