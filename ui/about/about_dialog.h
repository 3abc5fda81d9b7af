// The About box "About Plovex": the program's own pages (title, credits, makers, the decoder,
// tips and links), modal over the main window, opened at its first page.
#pragma once

#include <QDialog>

class QTabWidget;

namespace plovex {

class AboutSheet : public QDialog {
 public:
  explicit AboutSheet(QWidget* owner);
  QTabWidget* Tabs() const { return tabs_; }

 private:
  QTabWidget* tabs_ = nullptr;
};

// Runs the About box modally over owner; returns when it is closed.
void AboutDialog(QWidget* owner);

}  // namespace plovex
