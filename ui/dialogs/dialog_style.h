// The look every dialog of the player shares: push buttons painted in the player's own bevelled
// style and, while settings.skinnedDialogs is on, dark dialog colours (edit boxes and lists black
// with white text, labels and the dialog's background RGB(57, 49, 57) with white text).
//
// Every dialog calls ApplyDialogStyle once, after building its widgets and before it shows:
//
//   QDialog dialog(owner);
//   ... build the widgets ...
//   ApplyDialogStyle(dialog);
//   dialog.exec();
//
// The open-location dialog, the jump dialogs, the playlist editor, the equalizer's dialogs, the tag
// editor, the preferences and the About box all use it, so the look lives in this one place.
#pragma once

class QColor;
class QPainter;
class QPalette;
class QPushButton;
class QRect;
class QString;
class QWidget;

namespace plovex {

// The colours of the look, shared with windows that paint parts of themselves (the editor's time
// text and grip).
struct DialogColors {
  static QColor Background();   // RGB(57, 49, 57)
  static QColor LightText();    // RGB(214, 214, 222)
  static QColor Face();         // RGB(181, 181, 189), a button at rest
  static QColor FacePressed();  // RGB(132, 132, 140)
  static QColor Shadow();       // RGB(66, 74, 74)
  static QColor Dark();         // RGB(16, 16, 16)
  static QColor FocusText();    // RGB(0, 0, 200), the label of the focused button
};

// Styles window and everything in it: each push button, now and added later, is painted by
// DialogSkinDrawButton; with skinnedDialogs on the window gets the dark palette of
// DialogSkinColors (off: the system's colours). Scroll bars, menu bars and menus keep the
// system's colours either way. Calling it again re-reads skinnedDialogs.
void ApplyDialogStyle(QWidget& window);

// Paints one push button into rect (the button's whole area): the face, lit along its left and top
// edges and shadowed along its bottom and right, pressed or not, and the label centred on one line
// (blue for the focused button at rest, else black). text is the button's label, mnemonic '&'
// included; at most 123 characters of it are drawn.
void DialogSkinDrawButton(QPainter& painter, const QRect& rect, const QString& text, bool pressed,
                          bool focused);

// The palette of a dialog: base with the dark colours when skinned is true (the button faces the
// desktop's style draws, Shadow with LightText), base itself otherwise.
QPalette DialogSkinColors(const QPalette& base, bool skinned);

}  // namespace plovex
