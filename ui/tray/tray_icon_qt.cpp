// The tray icon through QSystemTrayIcon; its picture is the icon choice of settings.trayIcon.
#include "commands/command_table.h"
#include "settings/preferences_fields.h"
#include "settings/settings.h"
#include "ui/main/main_window.h"
#include "ui/tray/tray_icon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QWidget>

namespace plovex {

int trayAvailableOverride = -1;

namespace {

QSystemTrayIcon* tray = nullptr;
bool trayIconShown = false;

QIcon ChosenIcon() {
  return QIcon(QString(":/skin/icon_%1.png").arg(IconResourceForIndex(settings.trayIcon)));
}

// The click with the Shift and Ctrl keys held at that moment (MK_SHIFT, MK_CONTROL in wParam).
void Activated(QSystemTrayIcon::ActivationReason reason) {
  // Asks the window system for the keys as they are now, since a click on the tray need not reach
  // the application's own windows as an input event.
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  const uintptr_t keys =
      ((mods & Qt::ShiftModifier) ? MK_SHIFT : 0) | ((mods & Qt::ControlModifier) ? MK_CONTROL : 0);
  // A double click takes the same path as a single one; other reasons, such as a middle click,
  // send nothing.
  if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
    MainWindowProc(WM_TRAY_NOTIFY, keys, TRAY_LEFT_BUTTON_UP);
  else if (reason == QSystemTrayIcon::Context)
    MainWindowProc(WM_TRAY_NOTIFY, keys, TRAY_RIGHT_BUTTON_UP);
}

}  // namespace

bool TrayAvailable() {
  if (trayAvailableOverride >= 0) return trayAvailableOverride != 0;
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void ShowTrayIcon(const std::string& caption) {
  if (!MainWindowExists() || !TrayAvailable()) return;
  // RemoveTrayIcon only hides the object, so a later call reuses it and the signals are connected
  // once per object.
  if (!tray) {
    tray = new QSystemTrayIcon(MainWindowWidget());
    QObject::connect(tray, &QSystemTrayIcon::activated, tray, Activated);
    // The main window's widget is the parent and deletes the icon with itself; without this reset
    // the next call would use a dangling pointer.
    QObject::connect(tray, &QObject::destroyed, [] {
      tray = nullptr;
      trayIconShown = false;
    });
  }
  tray->setIcon(ChosenIcon());
  tray->setToolTip(QString::fromStdString(TrayTip(caption)));
  tray->show();
  trayIconShown = true;
}

void RemoveTrayIcon() {
  if (!trayIconShown) return;
  if (tray) tray->hide();
  trayIconShown = false;
}

bool TrayIconShown() {
  return trayIconShown;
}

// Empty while the icon is hidden, although the hidden object keeps its last tip.
std::string TrayIconTip() {
  return trayIconShown && tray ? tray->toolTip().toStdString() : std::string();
}

int HandleTrayNotify(uint64_t wParam, int64_t lParam) {
  QWidget* main = MainWindowWidget();
  // Only the low 16 bits choose the action: 0x10202 gives 0x0202, which is 514, the left button.
  switch (static_cast<int>(lParam & 0xFFFF)) {
    case TRAY_LEFT_BUTTON_UP: {
      // Ctrl is tested first, so Ctrl and Shift together open a location.
      if (wParam & MK_CONTROL) {
        SendMainCommand(CMD_PLAY_LOCATION);
      } else if (wParam & MK_SHIFT) {
        SendMainCommand(CMD_PLAY_FILE);
      } else if (main && main->isVisible() && !main->isMinimized()) {
        BringMainToFront();
      } else if (main) {
        // Reached when the window is hidden or minimized; showNormal ends both states.
        main->showNormal();
        ApplyWindowModes();
        BringMainToFront();
      }
      break;
    }
    case TRAY_RIGHT_BUTTON_UP: {
      // Read before the window is raised, so a mouse moved meanwhile does not shift the popup.
      QPoint p = QCursor::pos();
      BringMainToFront();
      ShowMainPopupAt(p.x(), p.y());
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace plovex
