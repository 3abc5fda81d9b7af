/*
 * Draws and wires the hyperlink-style button, colours a sheet's pages and tab bar, and hands web
 * addresses to the desktop. LinkButton stores its address and leaves the painting to
 * DrawLinkButton, a free function that needs no widget. The size hint and the painting both pass
 * the text through ShownText, so measured and drawn widths agree.
 */
#include "ui/preferences/property_sheet_qt.h"

#include "settings/settings.h"
#include "ui/dialogs/dialog_style.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

namespace plovex {

namespace {

constexpr int LINK_TEXT_LIMIT = 123;

QString ShownText(const QString& text) {
  // The cut comes before the removal, so mnemonic markers count towards the limit: 123 characters
  // with one marker among them show as 122.
  QString shown = text.left(LINK_TEXT_LIMIT);
  shown.remove('&');  // the mnemonic marker is not drawn
  return shown;
}

}  // namespace

LinkButton::LinkButton(const QString& text, const QString& address, QWidget* parent)
    : QAbstractButton(parent), address_(address) {
  setText(text);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setToolTip(address);
  // The address is read when the click arrives. Passing this as the context ends the connection
  // with the button.
  connect(this, &QAbstractButton::clicked, this, [this] { OpenWebAddress(address_); });
}

QSize LinkButton::sizeHint() const {
  QFontMetrics m(font());
  // Leaves room for the dotted frame. A text of 60 x 14 gives 68 x 20, and the frame then covers
  // columns 1 to 64 and rows 1 to 18.
  return {m.horizontalAdvance(ShownText(text())) + 8, m.height() + 6};
}

void LinkButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawLinkButton(p, rect(), text(), isDown(), hasFocus(), palette());
}

void DrawLinkButton(QPainter& painter, const QRect& rect, const QString& text, bool pressed,
                    bool focused, const QPalette& palette) {
  const QString shown = ShownText(text);
  const QFontMetrics m(painter.font());
  const int width = m.horizontalAdvance(shown);
  const int height = m.height();
  const int top = rect.top() + (rect.height() - height) / 2;
  const QColor colour = pressed ? QColor(220, 0, 0) : QColor(0, 0, 220);
  painter.setPen(colour);
  painter.drawText(QRect(rect.left() + 2, top, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                   shown);
  const int underline = top + height - 1;
  // drawLine includes both end points, hence the - 1.
  painter.drawLine(rect.left() + 2, underline, rect.left() + 2 + width - 1, underline);
  QPen dotted(focused ? palette.color(QPalette::Light) : palette.color(QPalette::Button));
  dotted.setStyle(Qt::DotLine);
  painter.setPen(dotted);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.left() + 1, rect.top() + 1, width + 3, height + 3);
}

void StyleSheetPages(QTabWidget& tabs) {
  const bool skinned = settings.skinnedDialogs != 0;
  // Reaches just the pages added so far, so call this after the last addTab.
  for (int i = 0; i < tabs.count(); ++i) tabs.widget(i)->setAutoFillBackground(skinned);
  QPalette p = tabs.palette();
  if (skinned) {
    // The disabled group keeps its own colours.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      p.setColor(g, QPalette::Window, DialogColors::Background());
      // DrawLinkButton takes its frame colours from Button and Light, so a link button that
      // inherits this palette follows them.
      p.setColor(g, QPalette::Button, DialogColors::Shadow());
      p.setColor(g, QPalette::Light, DialogColors::Face());
      p.setColor(g, QPalette::WindowText, DialogColors::LightText());
      p.setColor(g, QPalette::ButtonText, DialogColors::LightText());
    }
  }
  tabs.setPalette(p);
  tabs.tabBar()->setPalette(p);
}

void OpenWebAddress(const QString& address) {
  QDesktopServices::openUrl(QUrl(address));
}

}  // namespace plovex
