// The main window during a long add: the wait cursor, the progress passes and the one filter that
// lets only Stop and exit through while the add runs.
#include "ui/main/long_add.h"

#include "commands/player_control.h"
#include "platform/protocol.h"
#include "playlist/playlist.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/main/main_window.h"
#include "ui/main/remote_channel_qt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace plovex {

namespace {

int longAddDepth = 0;
bool exitAsked = false;
QElapsedTimer sinceShown;
constexpr int PROGRESS_MS = 200;

// Whether the object is the top-level window, or one of its widgets.
bool OfWindow(QObject* object, QWidget* top) {
  if (!top) return false;
  if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window() == top;
  if (auto* window = qobject_cast<QWindow*>(object)) return window == top->windowHandle();
  return false;
}

// While the add runs, the main window gets its left-button presses, releases and moves and its key
// presses, to which it answers with Stop and the close button only (MainWindowProc); every other
// user input to any window (other buttons and keys, wheels, menus, drops) is dropped, so nothing
// starts another add or changes the list meanwhile. Closing a window (the window manager's close,
// Alt+F4) is not user input and passes: on the main window it is the exit. A modal dialog that
// the add itself opened (a message) takes its input, as modality keeps every other window out.
class LongAddInput : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (OfWindow(object, QApplication::activeModalWidget())) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
        return !OfWindow(object, MainWindowWidget());
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::NonClientAreaMouseMove:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::NativeGesture:
      case QEvent::Gesture:
      case QEvent::InputMethod:
        return true;
      default:
        return false;
    }
  }
};

LongAddInput longAddInput;

}  // namespace

void LongAddWaitCursor(bool on) {
  WaitCursor(on ? 1 : 0);
  if (on) {
    if (longAddDepth++ > 0) return;
    sinceShown.start();
    RemoteServerHoldQt(true);
    if (QCoreApplication* app = QCoreApplication::instance())
      app->installEventFilter(&longAddInput);
    return;
  }
  if (longAddDepth == 0 || --longAddDepth > 0) return;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(&longAddInput);
  RemoteServerHoldQt(false);
  EditorRecomputeTime();
  // An exit asked for during the add happens now that the add has returned.
  if (exitAsked) {
    exitAsked = false;
    PostMainMessage(WM_DESTROY, 0, 0);
  }
}

bool LongAddProgress() {
  if (longAddDepth == 0 || sinceShown.elapsed() < PROGRESS_MS) return false;
  EditorShowAddProgress(PlaylistCount());
  // Paint, timers and what the filter lets through; the remote channel is held meanwhile (its
  // Stop and exit are served by the add's owner).
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  sinceShown.restart();
  return true;
}

bool LongAddRunning() {
  return longAddDepth > 0;
}

bool LongAddDefersExit() {
  if (longAddDepth == 0) return false;
  exitAsked = true;
  Adding().StopAdding();
  return true;
}

}  // namespace plovex
