// The lost display: Qt's message handler sees Qt's last words before the platform ends the
// process, and the player ends in its own way instead.
#include "app/display_loss.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"

namespace plovex {

namespace {

std::function<int(std::string*)> g_save;
std::function<void()> g_stop;
std::atomic<bool> g_saves{false};
std::atomic<bool> g_ending{false};
QtMessageHandler g_previous = nullptr;

bool OnUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::string message = text.toStdString();
  if (!IsDisplayLossMessage(message)) {
    if (g_previous != nullptr) g_previous(type, context, text);
    return;
  }
  if (!g_ending.exchange(true)) EndForLostDisplay(message);
  // Not exit(): the decode, output and plug-in threads are still running, and the static
  // objects' destructors would run under them.
  _exit(EXIT_DISPLAY_LOST);
}

// The stop may meet the lost display again (the caption goes to the X server through Xlib, whose
// handler of a broken connection calls exit(), and Qt then reports it without this handler): an
// exit() while the player ends for its display ends the process here, before any destructor.
void EndAtExitWhileEnding() {
  if (g_ending) _exit(EXIT_DISPLAY_LOST);
}

}  // namespace

bool IsDisplayLossMessage(const std::string& message) {
  // Qt 6's X11 platform: "The X11 connection broke (error 1). Did the X11 server die?" before it
  // calls exit(1) from its event handling, and "The X11 connection broke: I/O error (code 1)"
  // from its handler of Xlib's broken connection (a call through Xlib, such as a caption), before
  // Xlib calls exit().
  return message.rfind("The X11 connection broke", 0) == 0;
}

void WatchForDisplayLoss(std::function<int(std::string*)> save, std::function<void()> stop) {
  g_save = std::move(save);
  g_stop = std::move(stop);
  QtMessageHandler previous = qInstallMessageHandler(OnQtMessage);
  if (previous != OnQtMessage) g_previous = previous;
  // Registered after the program's static objects exist, so it runs before their destructors.
  static const bool registered = std::atexit(EndAtExitWhileEnding) == 0;
  (void)registered;
}

void DisplayLossSaves(bool on) {
  g_saves = on;
}

void EndForLostDisplay(const std::string& qtMessage) {
  const std::string line = "plovex: the connection to the display was lost (" + qtMessage + ")";
  // Nothing loaded yet, saved already, or a thread the list and the settings are not safe to read
  // from: nothing to save.
  const bool saves = g_saves && OnUiThread();
  g_saves = false;
  std::string failure;
  const int saved = saves && g_save ? g_save(&failure) : 0;
  std::string outcome = "; the player ends.\n";
  if (saves && saved != 0) {
    while (!failure.empty() && failure.back() == '\n') failure.pop_back();
    for (char& c : failure)
      if (c == '\n') c = ' ';
    outcome = "; " + failure + outcome;
  } else if (saves) {
    outcome = "; the settings and the playlist are saved and the player ends.\n";
  }
  // Said before the stop, which may end the process (above).
  std::fputs((line + outcome).c_str(), stderr);
  std::fflush(stderr);
  if (saves && g_stop) g_stop();
}

}  // namespace plovex
