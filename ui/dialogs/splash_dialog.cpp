// The splash screen as a frameless modal dialog around one picture.
#include "ui/dialogs/splash_dialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// Q_INIT_RESOURCE declares a function, so it must be expanded outside any namespace; that is why
// this helper stands at global scope.
static void InitSplashResources() {
  Q_INIT_RESOURCE(plovex);
}

namespace plovex {

namespace {

class SplashDialog : public QDialog {
 public:
  SplashDialog() : QDialog(nullptr, Qt::FramelessWindowHint | Qt::Dialog) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(":/skin/109.png"));
    layout->addWidget(picture);
    // The dialog takes the size of its picture.
    setFixedSize(picture->sizeHint());
  }

 protected:
  void keyPressEvent(QKeyEvent*) override { done(0); }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) done(0);
  }
};

}  // namespace

int ShowSplash(int ms) {
  // Must come before the dialog is built, since its constructor already loads the picture from the
  // resources.
  InitSplashResources();
  SplashDialog dialog;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
  }
  // With the dialog as its context, the timer is dropped when the dialog is destroyed, so the
  // captured reference is not used after a key or click ended the splash early.
  QTimer::singleShot(ms, &dialog, [&dialog] { dialog.done(1); });
  return dialog.exec();
}

}  // namespace plovex
