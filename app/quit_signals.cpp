// The quit signals of the window player: the handler only writes a byte into a pipe, whose other
// end a socket notifier of the event loop reads.
#include "app/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace plovex {

namespace {

int g_pipe[2] = {-1, -1};

void OnQuitSignal(int sig) {
  const int saved = errno;
  const char byte = static_cast<char>(sig);
  if (write(g_pipe[1], &byte, 1) < 0) {
    // Full: a quit is already waiting.
  }
  errno = saved;
}

}  // namespace

void QuitOnSignals(std::function<void(int)> quit) {
  if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier =
      new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [quit = std::move(quit)] {
    char bytes[16];
    int sig = 0;
    for (ssize_t n; (n = read(g_pipe[0], bytes, sizeof bytes)) > 0;) sig = bytes[n - 1];
    if (sig != 0) quit(sig);
  });
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

void EndBySignal(int sig) {
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);  // a signal the process holds blocked
}

}  // namespace plovex
