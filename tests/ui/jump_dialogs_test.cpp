// The jump dialogs: the time fields, and the list with its filter, driven as a user would.
#include "ui/dialogs/jump_dialogs.h"
#include "playlist/playlist.h"
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace plovex {
namespace {

TEST(JumpToTime, FieldsReadBack) {
  struct Case {
    const char *minutes, *seconds;
    int ms;
  };
  const Case cases[] = {
      {"2", "5", 125000},
      {"0", "0", 0},
      {"1", "75", 135000},  // seconds above 59 count
      {"", "5", -1},
      {"2", "", -1},
      {"x", "5", -1},
      {"2", "-1", -1},
      {" 3 ", " 7", 187000},
      {"2", "5s", -1},
      {"99999999", "0", -1},  // does not fit
      {"35791", "0", 2147460000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JumpTimeFromTexts(c.minutes, c.seconds), c.ms) << c.minutes << "|" << c.seconds;
}

TEST(JumpToTime, FieldsStartAtTheOutputTime) {
  EXPECT_EQ(JumpLengthText(185), "3:05");
  EXPECT_EQ(JumpLengthText(3600), "60:00");
  EXPECT_EQ(JumpMinutesText(125999), "2");
  EXPECT_EQ(JumpSecondsText(125999), "5");
}

// Runs f on the dialog once it shows; a dialog that f left open is cancelled, so a failure
// cannot hang the test.
void WhenShown(std::function<void(QDialog*)> f) {
  QTimer::singleShot(0, [f] {
    QPointer<QDialog> d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    f(d);
    if (d && d->isVisible()) {
      ADD_FAILURE() << "the dialog is still open";
      d->reject();
    }
  });
}

TEST(JumpToTime, DialogReturnsTheTypedTime) {
  settings = DefaultSettings();
  WhenShown([](QDialog* d) {
    auto* minutes = d->findChild<QLineEdit*>("minutes");
    auto* seconds = d->findChild<QLineEdit*>("seconds");
    EXPECT_EQ(minutes->text(), "1");
    EXPECT_EQ(seconds->text(), "2");
    minutes->setText("2");
    seconds->setText("5");
    d->accept();
  });
  EXPECT_EQ(JumpToTimeDialog(nullptr, 200, 62500), 125000);
  WhenShown([](QDialog* d) {
    d->findChild<QLineEdit*>("seconds")->clear();
    d->accept();
  });
  EXPECT_EQ(JumpToTimeDialog(nullptr, 200, 62500), -1);
  WhenShown([](QDialog* d) { d->reject(); });
  EXPECT_EQ(JumpToTimeDialog(nullptr, 200, 62500), -1);
}

class JumpToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = DefaultSettings();
    PlaylistClear();
    for (const char* t : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "bravissimo"})
      PlaylistAppend(std::string("/m/") + t + ".mp3", t, -1);
    PlaylistSetCurrent(3);
  }
  void TearDown() override { PlaylistClear(); }
  static QListView* List(QDialog* d) { return d->findChild<QListView*>(); }
  static int Rows(QDialog* d) { return List(d)->model()->rowCount(); }
  static QString Chosen(QDialog* d) { return List(d)->currentIndex().data().toString(); }
};

TEST_F(JumpToFile, OpensOnTheCurrentEntryAndDoubleClickChooses) {
  WhenShown([](QDialog* d) {
    EXPECT_EQ(Rows(d), 6);
    EXPECT_EQ(Chosen(d), "4. Delta");
    QListView* list = List(d);
    QApplication::processEvents();
    QRect r = list->visualRect(list->model()->index(1, 0));
    ASSERT_FALSE(r.isEmpty());
    // The first click of a double click selects the line.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  });
  EXPECT_EQ(JumpToFileDialog(nullptr), 1);
  WhenShown([](QDialog* d) { d->reject(); });
  EXPECT_EQ(JumpToFileDialog(nullptr), -1);
}

TEST_F(JumpToFile, FilterNarrowsTheListAndEnterPlaysTheMatch) {
  WhenShown([](QDialog* d) {
    auto* filter = d->findChild<QLineEdit*>("filter");
    QTest::keyClicks(filter, "BRAV");  // any part, any case
    EXPECT_EQ(Rows(d), 2);
    EXPECT_EQ(Chosen(d), "2. Bravo");  // the current entry does not match: the first match
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(Chosen(d), "6. bravissimo");
    // Narrowing further keeps the chosen match.
    QTest::keyClicks(filter, "is");
    EXPECT_EQ(Rows(d), 1);
    EXPECT_EQ(Chosen(d), "6. bravissimo");
    // Cleared: every line again, the chosen one still chosen.
    filter->clear();
    EXPECT_EQ(Rows(d), 6);
    EXPECT_EQ(Chosen(d), "6. bravissimo");
    QTest::keyClicks(filter, "ch");  // "Charlie" and "Echo"
    EXPECT_EQ(Rows(d), 2);
    QTest::keyClick(filter, Qt::Key_Down);
    QTest::keyClick(filter, Qt::Key_Return);
  });
  EXPECT_EQ(JumpToFileDialog(nullptr), 4);
  // A filter that matches nothing chooses nothing.
  WhenShown([](QDialog* d) {
    QTest::keyClicks(d->findChild<QLineEdit*>("filter"), "zzz");
    EXPECT_EQ(Rows(d), 0);
    QTest::keyClick(d->findChild<QLineEdit*>("filter"), Qt::Key_Return);
  });
  EXPECT_EQ(JumpToFileDialog(nullptr), -1);
}

}  // namespace
}  // namespace plovex
