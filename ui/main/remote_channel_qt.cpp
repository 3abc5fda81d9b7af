// Qt glue of the remote channel: a socket notifier on the wake descriptor, and the early answer of
// a request whose handler opens a modal dialog.
#include "ui/main/remote_channel_qt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>

namespace plovex {

namespace {

QSocketNotifier* notifier = nullptr;
RemoteServer* attached = nullptr;
int holds = 0;

// A modal dialog that shows while a request is being answered waits for the user, who may take
// minutes: the request's sender (a script, a second start handing its names over) gets its answer
// (0) as the dialog appears instead of waiting behind it. The dialog's own loop goes on answering
// the channel's other requests.
class ModalAnswers : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show && attached != nullptr && object->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(object);
      if (widget->isWindow() && widget->isModal()) RemoteServerAnswerNow(attached, 0);
    }
    return false;
  }
};
ModalAnswers* modalAnswers = nullptr;

}  // namespace

void RemoteServerAttachQt(RemoteServer* server, RemoteHandler handler) {
  RemoteServerDetachQt();
  if (server->wakeFd < 0) return;
  notifier =
      new QSocketNotifier(server->wakeFd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated,
                   [server, handler](QSocketDescriptor, QSocketNotifier::Type) {
                     RemoteServerDrain(server, handler);
                   });
  notifier->setEnabled(holds == 0);
  attached = server;
  modalAnswers = new ModalAnswers;
  QCoreApplication::instance()->installEventFilter(modalAnswers);
}

void RemoteServerDetachQt() {
  delete notifier;
  notifier = nullptr;
  delete modalAnswers;  // removes itself from the application's filters
  modalAnswers = nullptr;
  attached = nullptr;
}

void RemoteServerHoldQt(bool hold) {
  if (hold) {
    if (holds++ > 0) return;
  } else if (holds == 0 || --holds > 0) {
    return;
  }
  if (notifier) notifier->setEnabled(!hold);
}

}  // namespace plovex
