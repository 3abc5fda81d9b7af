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
  // The stop below may show a message box, whose loop meets the broken connection again: the
  // first report ends the process, a second one (from inside it) only ends it sooner.
  if (!g_ending.exchange(true)) std::fputs(EndForLostDisplay(message).c_str(), stderr);
  std::fflush(stderr);
  // Not exit(): the decode, output and plug-in threads are still running, and the static
  // objects' destructors would run under them.
  _exit(EXIT_DISPLAY_LOST);
}

}  // namespace

bool IsDisplayLossMessage(const std::string& message) {
  // Qt 6's X11 platform: "The X11 connection broke (error 1). Did the X11 server die?" before it
  // calls exit(1), and "The X11 connection broke: <why> (code N)" as its fatal message.
  return message.rfind("The X11 connection broke", 0) == 0;
}

void WatchForDisplayLoss(std::function<int(std::string*)> save, std::function<void()> stop) {
  g_save = std::move(save);
  g_stop = std::move(stop);
  QtMessageHandler previous = qInstallMessageHandler(OnQtMessage);
  if (previous != OnQtMessage) g_previous = previous;
}

void DisplayLossSaves(bool on) {
  g_saves = on;
}

std::string EndForLostDisplay(const std::string& qtMessage) {
  std::string line = "plovex: the connection to the display was lost (" + qtMessage + ")";
  if (!g_saves || !OnUiThread()) {
    // Nothing loaded yet, saved already, or a thread the list and the settings are not safe to
    // read from.
    return line + "; the player ends.\n";
  }
  g_saves = false;
  // Saved first, before the stop: should the stop meet the lost display again, nothing is lost.
  std::string failure;
  const int saved = g_save ? g_save(&failure) : 0;
  if (g_stop) g_stop();
  if (saved != 0) {
    while (!failure.empty() && failure.back() == '\n') failure.pop_back();
    for (char& c : failure)
      if (c == '\n') c = ' ';
    return line + "; " + failure + "; the player ends.\n";
  }
  return line + "; the settings and the playlist are saved and the player ends.\n";
}

}  // namespace plovex
