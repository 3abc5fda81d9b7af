// For window tests: acting on a modal dialog from inside its own event loop.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace plovex {

// Runs act on the next modal dialog once it shows (the test's call that opens it is still
// waiting for the dialog to end).
inline void OnModal(std::function<void(QDialog*)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    timer->stop();
    timer->deleteLater();
    act(d);
  });
  timer->start(5);
}

}  // namespace plovex
