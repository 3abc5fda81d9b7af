// The configure dialogs of our own plug-ins: Qt dialogs shown on the player's user-interface
// thread, owned by the player's window in front (the preferences) and dressed like it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace plovex_bundled {

inline QWidget* DialogParent() {
  return QApplication::activeWindow();
}

inline void StyleDialog(QDialog* dialog) {
  if (QWidget* parent = DialogParent()) {
    dialog->setPalette(parent->palette());
    dialog->setFont(parent->font());
  }
}

}  // namespace plovex_bundled
