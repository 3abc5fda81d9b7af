#include "ui/main/plugin_front_end_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

#include <atomic>

#include "plugins/plugin_files.h"
#include "ui/main/main_window.h"

namespace plovex {

namespace {

void ShowFault(const QString& text) {
  // Caption "Error", warning icon, no owner window.
  QMessageBox box(QMessageBox::Warning, "Error", text, QMessageBox::Ok);
  box.exec();
}

bool OnUiThread() {
  return qApp && QThread::currentThread() == qApp->thread();
}

class WindowPluginFrontEnd : public PluginFrontEnd {
 public:
  uintptr_t ParentWindow() override {
    // A deferred DSP reload asks from the decode thread: it gets the id the UI thread last saw.
    if (!OnUiThread()) return known_.load();
    QWidget* w = MainWindowWidget();
    // Only an X11 window id means anything to another toolkit or connection.
    if (!w || QGuiApplication::platformName() != "xcb") return 0;
    known_.store(static_cast<uintptr_t>(w->winId()));
    return known_.load();
  }
  void ReportFault(const std::string& text) override {
    if (!qApp) return;
    // Always from the event loop, also on the UI thread: the host may hold its own lock here, and
    // a message box's loop must not run inside it.
    const QString shown = QString::fromStdString(text);
    QMetaObject::invokeMethod(qApp, [shown] { ShowFault(shown); }, Qt::QueuedConnection);
  }

 private:
  std::atomic<uintptr_t> known_{0};
};

}  // namespace

PluginFrontEnd& TheWindowPluginFrontEnd() {
  static WindowPluginFrontEnd frontEnd;
  return frontEnd;
}

}  // namespace plovex
