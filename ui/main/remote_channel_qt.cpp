// Qt glue of the remote channel: a socket notifier on the wake descriptor.
#include "ui/main/remote_channel_qt.h"

#include <QCoreApplication>
#include <QSocketNotifier>

namespace plovex {

namespace {
QSocketNotifier* notifier = nullptr;
int holds = 0;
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
}

void RemoteServerDetachQt() {
  delete notifier;
  notifier = nullptr;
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
