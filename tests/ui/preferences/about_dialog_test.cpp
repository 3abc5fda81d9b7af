// The About box: its pages, its texts, and link buttons that hand their address to the desktop.
#include "ui/about/about_dialog.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QUrl>

#include "about/web_addresses.h"
#include "ui/preferences/property_sheet_qt.h"

namespace plovex {
namespace {

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

TEST(AboutBox, PagesTextsAndLinks) {
  AboutSheet sheet(nullptr);
  EXPECT_EQ(sheet.windowTitle(), "About Plovex");
  QTabWidget* tabs = sheet.Tabs();
  ASSERT_EQ(tabs->count(), 6);
  EXPECT_EQ(tabs->currentIndex(), 0);
  const QStringList titles = {"Plovex", "Credits", "Makers", "Decoder", "Tips", "Links"};
  for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabText(i), titles[i]);

  for (const char* name : {"decoderCredits", "tips"}) {
    auto* edit = sheet.findChild<QPlainTextEdit*>(name);
    ASSERT_NE(edit, nullptr) << name;
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_GT(edit->toPlainText().size(), 500) << name;
    // The box wraps the prose alone: a hard break inside a paragraph ends lines half-way once
    // the box wraps too ("from the international" / "standards"). Only list items ("- ...") and
    // indented examples start a line of their own.
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    const QStringList lines = edit->toPlainText().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
      if (lines[i].isEmpty() || lines[i - 1].isEmpty()) continue;
      EXPECT_TRUE(lines[i].startsWith("- ") || lines[i].startsWith(" "))
          << name << ": " << lines[i].toStdString();
    }
  }
  EXPECT_TRUE(sheet.findChild<QPlainTextEdit*>("decoderCredits")
                  ->toPlainText()
                  .contains("ISO/IEC 11172-3"));

  // Eight link buttons on the last page, each with its own address.
  QList<LinkButton*> links = tabs->widget(5)->findChildren<LinkButton*>();
  ASSERT_EQ(links.size(), 8);
  for (int i = 0; i < links.size(); ++i)
    EXPECT_EQ(links[i]->address(), ABOUT_LINKS[i].address) << i;

  // A click hands the address to the desktop's opener (caught here instead of a browser).
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "open");
  tabs->setCurrentIndex(5);
  sheet.show();
  links[2]->click();
  auto* home = sheet.findChild<LinkButton*>("homeLink");
  ASSERT_NE(home, nullptr);
  home->click();
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(catcher.opened.size(), 2);
  EXPECT_EQ(catcher.opened[0].toString(), ABOUT_LINKS[2].address);
  EXPECT_EQ(catcher.opened[1].toString(), HOME_PAGE_ADDRESS);
}

// Blue text with its underline at rest, red while pressed.
TEST(AboutBox, LinkButtonPaintsBlueAndRedWhilePressed) {
  for (bool pressed : {false, true}) {
    QImage image(200, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawLinkButton(p, image.rect(), "Visit us", pressed, false, QPalette());
    p.end();
    const QColor want = pressed ? QColor(220, 0, 0) : QColor(0, 0, 220);
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) found += QColor(image.pixel(x, y)) == want;
    EXPECT_GT(found, 20) << pressed;
    // The underline is a full row of the colour from 2 pixels in.
    bool row = false;
    for (int y = 0; y < image.height() && !row; ++y) {
      int run = 0;
      for (int x = 2; x < 30; ++x) run += QColor(image.pixel(x, y)) == want;
      row = run == 28;
    }
    EXPECT_TRUE(row) << pressed;
  }
}

}  // namespace
}  // namespace plovex

#include "about_dialog_test.moc"
