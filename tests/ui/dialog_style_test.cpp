// The shared dialog look: the painted push buttons, the dark palette, and the dialogs that use it.
#include "ui/dialogs/dialog_style.h"
#include "commands/player_control.h"
#include "settings/settings.h"
#include "tests/commands/player_wiring.h"
#include "ui/main/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace plovex {
namespace {

bool Near(QRgb p, QColor c, int tolerance = 0) {
  return std::abs(qRed(p) - c.red()) <= tolerance && std::abs(qGreen(p) - c.green()) <= tolerance &&
         std::abs(qBlue(p) - c.blue()) <= tolerance;
}

// The bounding box of the pixels inside the bevel that match pick.
template <typename Pick>
QRect InkBox(const QImage& image, Pick pick) {
  QRect box;
  for (int y = 3; y < image.height() - 3; ++y)
    for (int x = 3; x < image.width() - 3; ++x)
      if (pick(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

QImage PaintButton(bool pressed, bool focused, const QString& text = "&Open") {
  QImage image(90, 24, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter p(&image);
  DialogSkinDrawButton(p, image.rect(), text, pressed, focused);
  return image;
}

TEST(DialogStyle, ButtonFaceEdgesAndLabel) {
  struct Case {
    bool pressed, focused;
    QColor face, topLeft, label;
  };
  const Case cases[] = {
      {false, false, DialogColors::Face(), Qt::white, Qt::black},
      {false, true, DialogColors::Face(), Qt::white, DialogColors::FocusText()},
      {true, false, DialogColors::FacePressed(), DialogColors::Dark(), Qt::black},
      {true, true, DialogColors::FacePressed(), DialogColors::Dark(), Qt::black},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pressed " << c.pressed << " focused " << c.focused);
    QImage image = PaintButton(c.pressed, c.focused);
    // No pixel is left unpainted.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ASSERT_FALSE(Near(image.pixel(x, y), Qt::magenta));
    EXPECT_TRUE(Near(image.pixel(4, 4), c.face));
    EXPECT_TRUE(Near(image.pixel(0, 5), c.topLeft));
    EXPECT_TRUE(Near(image.pixel(5, 0), c.topLeft));
    EXPECT_TRUE(Near(image.pixel(45, 23), DialogColors::Dark()));    // the bottom line
    EXPECT_TRUE(Near(image.pixel(89, 10), DialogColors::Shadow()));  // the right edge
    // The label is drawn in its colour and in no other dark colour.
    QColor other = c.label == QColor(Qt::black) ? DialogColors::FocusText() : QColor(Qt::black);
    QRect ink = InkBox(image, [&](QRgb p) { return Near(p, c.label, 40); });
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_TRUE(InkBox(image, [&](QRgb p) { return Near(p, other, 40); }).isEmpty());
  }
}

TEST(DialogStyle, PressedLabelMovesTwoPixelsRightAndDown) {
  // Only the glyphs' fully covered pixels: their soft edges blend with faces of two shades.
  auto dark = [](QRgb p) { return qRed(p) < 8 && qGreen(p) < 8 && qBlue(p) < 8; };
  QRect up = InkBox(PaintButton(false, false), dark);
  QRect down = InkBox(PaintButton(true, false), dark);
  ASSERT_FALSE(up.isEmpty());
  EXPECT_EQ(down.topLeft(), up.topLeft() + QPoint(2, 2));
  EXPECT_EQ(down.size(), up.size());
}

TEST(DialogStyle, LabelIsCutAt123Characters) {
  auto dark = [](QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; };
  QImage image(2000, 24, QImage::Format_RGB32);
  auto width = [&](const QString& text) {
    QPainter p(&image);
    DialogSkinDrawButton(p, image.rect(), text, false, false);
    p.end();
    return InkBox(image, dark).width();
  };
  EXPECT_EQ(width(QString(130, 'W')), width(QString(123, 'W')));
  EXPECT_LT(width(QString(122, 'W')), width(QString(123, 'W')));
}

struct StyledDialog {
  QDialog dialog;
  QLineEdit* edit;
  QPushButton* early;
  QPushButton* late = nullptr;
  StyledDialog() {
    auto* layout = new QVBoxLayout(&dialog);
    edit = new QLineEdit;
    early = new QPushButton("&Early");
    layout->addWidget(edit);
    layout->addWidget(early);
    ApplyDialogStyle(dialog);
    // A button added after the call is styled all the same.
    late = new QPushButton("&Late");
    layout->addWidget(late);
    dialog.resize(200, 120);
  }
};

TEST(DialogStyle, SkinnedDialogsGetTheDarkColours) {
  settings = DefaultSettings();
  settings.skinnedDialogs = 1;
  StyledDialog d;
  d.dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(d.dialog.palette().color(QPalette::Window), DialogColors::Background());
  EXPECT_EQ(d.edit->palette().color(QPalette::Base), QColor(Qt::black));
  EXPECT_EQ(d.edit->palette().color(QPalette::Text), QColor(Qt::white));
  QImage shot = d.dialog.grab().toImage();
  EXPECT_TRUE(Near(shot.pixel(2, 2), DialogColors::Background()));
  for (QPushButton* b : {d.early, d.late}) {
    QImage face = b->grab().toImage();
    EXPECT_TRUE(Near(face.pixel(4, 4), DialogColors::Face())) << b->text().toStdString();
  }
  // Off again: the system's colours come back.
  settings.skinnedDialogs = 0;
  ApplyDialogStyle(d.dialog);
  EXPECT_EQ(d.dialog.palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Window));
  EXPECT_EQ(d.edit->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
  // The buttons keep the player's face either way.
  EXPECT_TRUE(Near(d.early->grab().toImage().pixel(4, 4), DialogColors::Face()));
}

// A drop-down list (the tag editor's genres, the output devices) opens dark in the dark dialog: its
// lines were drawn as menu items in the desktop's bright menu colours.
TEST(DialogStyle, ADropDownListOpensInTheDialogsColours) {
  settings = DefaultSettings();
  settings.skinnedDialogs = 1;
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* genre = new QComboBox;
  // The desktop's style (Fusion, as on X11 here) draws the list as a menu; the test platform's
  // own does not.
  std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  ASSERT_NE(fusion, nullptr);
  genre->setStyle(fusion.get());
  for (const char* g : {"Blues", "Classic Rock", "Country", "Dance"}) genre->addItem(g);
  layout->addWidget(genre);
  ApplyDialogStyle(dialog);
  dialog.show();
  QApplication::processEvents();
  genre->showPopup();
  QApplication::processEvents();
  // Its lines are list lines (the view's dark palette), not menu items (the menu's colours, which
  // this test platform happens to draw dark too, but the X11 desktop draws bright).
  EXPECT_NE(qobject_cast<QStyledItemDelegate*>(genre->itemDelegate()), nullptr);
  QAbstractItemView* list = genre->view();
  ASSERT_TRUE(list->isVisible());
  const QImage shot = list->grab().toImage();
  // The right end of the second line (no text there): the list's dark background.
  const QRect line = list->visualRect(genre->model()->index(1, 0));
  EXPECT_LT(qGray(shot.pixel(line.right() - 3, line.center().y())), 100);
  genre->hidePopup();
  delete genre;  // before its style
}

// The parts the desktop's style draws as button faces (the arrow of an editable drop-down such as
// the tag editor's genres, a plain drop-down, a spin box's arrows, a slider's handle) are dark in
// the dark dialog, with light arrows; they kept the desktop's light face.
TEST(DialogStyle, ArrowAreasAndHandlesAreDarkInTheDarkDialog) {
  settings = DefaultSettings();
  settings.skinnedDialogs = 1;
  std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  ASSERT_NE(fusion, nullptr);
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* editable = new QComboBox;
  editable->setEditable(true);
  editable->addItems({"Blues", "Rock"});
  auto* plain = new QComboBox;
  plain->addItems({"Off", "Track gain"});
  auto* spin = new QSpinBox;
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, 10);
  const std::pair<const char*, QWidget*> parts[] = {
      {"editable drop-down", editable}, {"drop-down", plain}, {"spin box", spin}, {"slider", slider}};
  for (const auto& [name, w] : parts) {
    w->setStyle(fusion.get());
    layout->addWidget(w);
  }
  ApplyDialogStyle(dialog);
  dialog.resize(240, 160);
  dialog.show();
  QApplication::processEvents();
  for (const auto& [name, w] : parts) {
    SCOPED_TRACE(name);
    const QImage shot = w->grab().toImage();
    // The button face: the widget's right end (the arrows) or, for the slider, the handle at its
    // left end, inside the frame.
    QStyleOptionSlider handle;
    handle.initFrom(w);
    const QRect face = qobject_cast<QSlider*>(w)
                           ? fusion->subControlRect(QStyle::CC_Slider, &handle,
                                                    QStyle::SC_SliderHandle, w)
                                 .adjusted(2, 2, -2, -2)
                           : QRect(shot.width() - 14, 3, 10, shot.height() - 6);
    int dark = 0, light = 0;
    for (int y = face.top(); y <= face.bottom(); ++y)
      for (int x = face.left(); x <= face.right(); ++x)
        ++(qGray(shot.pixel(x, y)) < 128 ? dark : light);
    // Mostly dark, the light pixels being the arrows.
    EXPECT_GT(dark, 2 * light) << dark << " dark, " << light << " light";
    if (!qobject_cast<QSlider*>(w)) {
      EXPECT_GT(light, 0) << "no arrow drawn";
    }
  }
  for (const auto& part : parts) delete part.second;  // before their style
}

// The open-location dialog is one of the styled dialogs.
TEST(DialogStyle, OpenLocationDialogIsStyled) {
  settings = DefaultSettings();
  settings.skinnedDialogs = 1;
  UnwirePlayerControlForTest();
  QColor seen;
  bool buttonFace = false;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    seen = w->palette().color(QPalette::Window);
    QPushButton* b = w->findChild<QPushButton*>();
    if (b) buttonFace = Near(b->grab().toImage().pixel(4, 4), DialogColors::Face());
    static_cast<QDialog*>(w)->reject();
  });
  OpenLocationDialog(0);
  EXPECT_EQ(seen, DialogColors::Background());
  EXPECT_TRUE(buttonFace);
}

}  // namespace
}  // namespace plovex
