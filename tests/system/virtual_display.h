// An X server of the test's own (Xvfb), on a display number it chooses itself; stopped when the
// object goes, unless the test ended it first.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace plovex {

struct VirtualDisplay {
  pid_t pid = -1;
  std::string name;  // ":N", empty when Xvfb did not start
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number and the newline apart, and stops if the pipe is closed between the
    // two: read up to the newline.
    std::string text;
    char c;
    while (pid > 0 && text.find('\n') == std::string::npos && read(fds[0], &c, 1) == 1) text += c;
    close(fds[0]);
    if (!text.empty() && text.back() == '\n') name = ":" + text.substr(0, text.size() - 1);
  }
  // Ends the server at once, as a crash of it would.
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~VirtualDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
};

}  // namespace plovex
