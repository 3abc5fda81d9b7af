// What the property sheets (the preferences and the About box) share: the hyperlink-style button
// of the plug-ins page and the About box (blue underlined text on the dialog's own background,
// red while pressed, a dotted frame around the text; a click opens its web address in the user's
// browser), and the sheet's pages in the dialogs' look.
#pragma once

#include <QAbstractButton>
#include <QString>

class QPainter;
class QTabWidget;
class QPalette;
class QRect;

namespace plovex {

class LinkButton : public QAbstractButton {
 public:
  LinkButton(const QString& text, const QString& address, QWidget* parent = nullptr);
  const QString& address() const { return address_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString address_;
};

// Paints a link button into rect: its text (at most 123 characters) on one line, vertically
// centred from 2 pixels in, RGB(0, 0, 220) or RGB(220, 0, 0) while pressed, underlined one pixel
// above the text's lower edge, and a dotted frame of the text's size plus 3 pixels from 1 pixel
// inside the corner, in the highlight colour with the focus and the face colour without.
void DrawLinkButton(QPainter& painter, const QRect& rect, const QString& text, bool pressed,
                    bool focused, const QPalette& palette);

// Gives a sheet's pages and page titles the dialogs' look (after ApplyDialogStyle on the sheet):
// with skinned dialogs the pages are filled with the dark background and the titles stay legible.
void StyleSheetPages(QTabWidget& tabs);

// Opens a web address with the desktop's browser; a failure is not reported.
void OpenWebAddress(const QString& address);

}  // namespace plovex
