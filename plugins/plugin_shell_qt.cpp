#include "plugins/plugin_shell_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

#include <atomic>

#include "plugins/plugin_files.h"
#include "ui/main_window.h"

namespace plovex {

namespace {

void ShowFault() {
  // Caption "Error", warning icon, no owner window.
  QMessageBox box(QMessageBox::Warning, "Error", PLUGIN_FAULT_TEXT, QMessageBox::Ok);
  box.exec();
}

}  // namespace

void InstallPluginShellQt() {
  PluginShell shell;
  shell.parentWindow = [](void*) -> uintptr_t {
    // A deferred DSP reload asks from the decode thread: it gets the id the UI thread last saw.
    static std::atomic<uintptr_t> known{0};
    if (!qApp || QThread::currentThread() != qApp->thread()) return known.load();
    QWidget* w = MainWindowWidget();
    // Only an X11 window id means anything to another toolkit or connection.
    if (!w || QGuiApplication::platformName() != "xcb") return 0;
    known.store(static_cast<uintptr_t>(w->winId()));
    return known.load();
  };
  shell.reportFault = [](void*) {
    if (!qApp) return;
    if (QThread::currentThread() == qApp->thread())
      ShowFault();
    else
      QMetaObject::invokeMethod(qApp, ShowFault, Qt::QueuedConnection);
  };
  SetPluginShell(shell);
}

}  // namespace plovex
