// The shared dialog look: an event filter paints the push buttons itself (as owner-drawn buttons
// would be), and a palette gives the dark colours.
#include "ui/dialogs/dialog_style.h"

#include "settings/settings.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QScrollBar>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

namespace plovex {

QColor DialogColors::Background() {
  return QColor(57, 49, 57);
}
QColor DialogColors::LightText() {
  return QColor(214, 214, 222);
}
QColor DialogColors::Face() {
  return QColor(181, 181, 189);
}
QColor DialogColors::FacePressed() {
  return QColor(132, 132, 140);
}
QColor DialogColors::Shadow() {
  return QColor(66, 74, 74);
}
QColor DialogColors::Dark() {
  return QColor(16, 16, 16);
}
QColor DialogColors::FocusText() {
  return QColor(0, 0, 200);
}

namespace {

constexpr int MAX_LABEL = 123;

// Paints every push button it is installed on, and re-styles a styled window's buttons whenever
// the window shows or lays itself out again (buttons may be added after ApplyDialogStyle).
class DialogStyleFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (auto* button = qobject_cast<QPushButton*>(object)) {
        QPainter painter(button);
        painter.setFont(button->font());
        DialogSkinDrawButton(painter, button->rect(), button->text(), button->isDown(),
                             button->hasFocus());
        return true;
      }
    } else if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
      if (object->property(STYLED).toBool()) CatchChildren(*static_cast<QWidget*>(object));
    }
    return false;
  }

  void CatchChildren(QWidget& window) {
    // Scroll bars, menu bars and menus keep the desktop's colours, dark dialog or not.
    QPalette system = QApplication::palette();
    system.setResolveMask(~QPalette::ResolveMask(0));
    for (QWidget* w : window.findChildren<QWidget*>()) {
      if (qobject_cast<QScrollBar*>(w) || qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w))
        w->setPalette(system);
    }
    // A drop-down list draws its lines as menu items in the desktop's menu colours (a bright list
    // in the dark dialog); as list lines they take the dialog's.
    if (settings.skinnedDialogs) {
      for (QComboBox* combo : window.findChildren<QComboBox*>()) {
        if (qobject_cast<QStyledItemDelegate*>(combo->itemDelegate()) == nullptr)
          combo->setItemDelegate(new QStyledItemDelegate(combo));
      }
    }
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
      if (b->property(STYLED).toBool()) continue;
      b->setProperty(STYLED, true);
      b->installEventFilter(this);
      b->update();
    }
  }

  static constexpr const char* STYLED = "plovexDialogStyle";
};

DialogStyleFilter& Filter() {
  static DialogStyleFilter* filter = new DialogStyleFilter;  // lives as long as the program
  return *filter;
}

void Line(QPainter& p, const QColor& c, int x1, int y1, int x2, int y2) {
  p.setPen(c);
  p.drawLine(x1, y1, x2, y2);
}

}  // namespace

void DialogSkinDrawButton(QPainter& p, const QRect& rect, const QString& text, bool pressed,
                          bool focused) {
  p.save();
  const int l = rect.left(), t = rect.top();
  const int r = rect.left() + rect.width() - 1, b = rect.top() + rect.height() - 1;  // inclusive
  // The face: the outline of the item's rectangle widened by one pixel each way falls outside the
  // button, so what shows is the fill.
  p.fillRect(rect, pressed ? DialogColors::FacePressed() : DialogColors::Face());
  if (pressed) {
    // Pushed in: dark outer top and left, a softer light line inside them.
    Line(p, DialogColors::Dark(), l, t, r, t);
    Line(p, DialogColors::Dark(), l, t, l, b);
    Line(p, DialogColors::LightText(), l + 1, t + 1, r - 1, t + 1);
    Line(p, DialogColors::LightText(), l + 1, t + 1, l + 1, b - 1);
  } else {
    Line(p, Qt::white, l, t, r - 1, t);
    Line(p, Qt::white, l, t, l, b - 1);
  }
  // Shadow along the bottom and right, the dark line under the bottom, and the inner shadow two
  // pixels in.
  Line(p, DialogColors::Shadow(), r, t, r, b);
  Line(p, DialogColors::Shadow(), l + 1, b - 1, r, b - 1);
  Line(p, DialogColors::Dark(), l, b, r, b);
  Line(p, DialogColors::FacePressed(), r - 1, t + 1, r - 1, b - 2);
  Line(p, DialogColors::FacePressed(), l + 1, b - 2, r - 1, b - 2);
  QRect content = rect;
  if (pressed) content.translate(2, 2);
  p.setPen(focused && !pressed ? DialogColors::FocusText() : QColor(Qt::black));
  p.drawText(content, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
             text.left(MAX_LABEL));
  p.restore();
}

QPalette DialogSkinColors(const QPalette& base, bool skinned) {
  if (!skinned) return base;
  QPalette p = base;
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    bool disabled = g == QPalette::Disabled;
    QColor text = disabled ? QColor(128, 128, 128) : QColor(Qt::white);
    p.setColor(g, QPalette::Window, DialogColors::Background());
    p.setColor(g, QPalette::WindowText, text);
    p.setColor(g, QPalette::Base, Qt::black);
    p.setColor(g, QPalette::AlternateBase, Qt::black);
    p.setColor(g, QPalette::Text, text);
    p.setColor(g, QPalette::PlaceholderText, QColor(128, 128, 128));
    p.setColor(g, QPalette::ToolTipBase, DialogColors::Background());
    p.setColor(g, QPalette::ToolTipText, Qt::white);
    // What the desktop's style draws as a button face (the arrows of drop-down lists, spin boxes
    // and editable drop-downs, slider handles): dark, with light arrows and labels.
    p.setColor(g, QPalette::Button, DialogColors::Shadow());
    p.setColor(g, QPalette::ButtonText, disabled ? text : DialogColors::LightText());
  }
  return p;
}

void ApplyDialogStyle(QWidget& window) {
  DialogStyleFilter& filter = Filter();
  // Skinned: the dark palette built on the application's. Unskinned: an empty palette, which gives
  // the window the system's colours back (also after a call with skinnedDialogs on).
  if (settings.skinnedDialogs)
    window.setPalette(DialogSkinColors(QApplication::palette(), true));
  else
    window.setPalette(QPalette());
  window.setProperty(DialogStyleFilter::STYLED, true);
  window.installEventFilter(&filter);
  filter.CatchChildren(window);
  window.update();
}

}  // namespace plovex
