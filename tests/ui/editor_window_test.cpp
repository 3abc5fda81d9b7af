// The real playlist editor on the offscreen platform, driven through its keys, menus and buttons.
#include "platform/atomic_file.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/platform/atomic_file_fault.h"
#include "tests/ui/editor_probes.h"
#include "ui/editor/editor_link.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/main/long_add.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plovex {
namespace {

struct TestHost : EditorHost {
  int shownChanges = 0, plays = 0, titles = 0, applies = 0;
  std::vector<std::string> tagged;
  int cancelTagsAt = -1;
  void ShownChanged() override { ++shownChanges; }
  void ApplyWindowModes() override { ++applies; }
  void RefreshTitle() override { ++titles; }
  void PlayCurrent() override { ++plays; }
  bool HasTagEditor() override { return true; }
  QWidget* MainWindow() override { return nullptr; }
  void Stop() override {}
  void AddFiles(QWidget*) override {}
  void AddLocation(QWidget*) override {}
  int EditTag(QWidget*, const std::string& file) override {
    tagged.push_back(file);
    return static_cast<int>(tagged.size()) - 1 == cancelTagsAt ? 1 : 0;
  }
};

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = DefaultSettings();
    settings.readInfoOnLoad = 0;
    settings.editorX = 40;
    settings.editorY = 30;
    host = TestHost();
    SetEditorHost(&host);
    Fill(5);
    char tmpl[] = "/tmp/plovex-editor-window-XXXXXX";
    dir = mkdtemp(tmpl);
    char cwd[4096];
    startDir = getcwd(cwd, sizeof cwd);
  }
  void TearDown() override {
    // Clear forgets the playlist file's name, which otherwise lives for the whole run.
    if (!EditorIsOpen()) ToggleEditor();
    EditorCommand(EDITOR_CLEAR);
    ToggleEditor();
    QApplication::processEvents();
    SetEditorHost(nullptr);
    PlaylistClear();
    // Loading a playlist makes its folder the current directory.
    if (chdir(startDir.c_str()) != 0) ADD_FAILURE();
    std::system(("rm -rf " + dir).c_str());
  }
  static void Fill(int n) {
    PlaylistClear();
    for (int i = 0; i < n; ++i)
      PlaylistAppend("/m/" + std::string(1, static_cast<char>('a' + i)) + ".mp3",
                     std::string(1, static_cast<char>('A' + i)), 60 * (i + 1));
  }
  static std::string Titles() {
    std::string s;
    for (const auto& e : playlist.entries) s += e.title;
    return s;
  }
  QMainWindow* Window() { return static_cast<QMainWindow*>(EditorWindow()); }
  QListView* List() { return Window()->findChild<QListView*>(); }
  void Open() {
    ToggleEditor();
    ASSERT_TRUE(EditorIsOpen());
    Window()->activateWindow();
    QApplication::setActiveWindow(Window());
    List()->setFocus();
    QApplication::processEvents();
  }
  void Select(std::vector<int> rows) {
    List()->clearSelection();
    for (int r : rows)
      List()->selectionModel()->select(List()->model()->index(r, 0), QItemSelectionModel::Select);
  }
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (const QModelIndex& i : List()->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A modal dialog that closed leaves no active window on this platform.
    QApplication::setActiveWindow(Window());
    QTest::keyClick(List(), static_cast<Qt::Key>(key), mods);
    QApplication::processEvents();
  }
  // The menu bar's item with this text (its "\t" part left off).
  QAction* MenuItem(const QString& text) {
    for (QAction* top : Window()->menuBar()->actions())
      for (QAction* a : top->menu()->actions())
        if (a->text().section('\t', 0, 0) == text) return a;
    return nullptr;
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  TestHost host;
  std::string dir, startDir;
};

TEST_F(EditorWindowTest, OpensOnTheListAndClosesWithEscape) {
  PlaylistSetCurrent(2);
  Open();
  EXPECT_EQ(Window()->windowTitle(), "Plovex Playlist Editor");
  EXPECT_EQ(List()->model()->rowCount(), 5);
  EXPECT_EQ(List()->model()->index(1, 0).data().toString(), "2. B - [2:00]");
  EXPECT_EQ(Selected(), std::vector<int>{2});  // the current entry
  EXPECT_EQ(EditorTimeText(), "Selected playing time: 03:00");
  EXPECT_EQ(settings.editorShown, 1);
  EXPECT_EQ(host.shownChanges, 1);
  EXPECT_EQ(host.applies, 1);
  Key(Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(EditorIsOpen());
  EXPECT_EQ(settings.editorShown, 0);
  EXPECT_EQ(host.shownChanges, 2);
  // Toggling opens it again, and toggling closes it.
  ToggleEditor();
  EXPECT_TRUE(EditorIsOpen());
  ToggleEditor();
  QApplication::processEvents();
  EXPECT_FALSE(EditorIsOpen());
  EXPECT_EQ(settings.editorShown, 0);
}

// A screen reader reaches the editor's list as a list of its lines, and its buttons by name.
TEST_F(EditorWindowTest, AccessibilityShowsTheListAndItsButtons) {
  Open();
  std::vector<QAccessibleInterface*> todo{QAccessible::queryAccessibleInterface(Window())};
  QAccessibleInterface* list = nullptr;
  std::vector<std::string> buttons;
  while (!todo.empty()) {
    QAccessibleInterface* a = todo.back();
    todo.pop_back();
    if (a == nullptr) continue;
    if (a->role() == QAccessible::List && list == nullptr) list = a;
    if (a->role() == QAccessible::Button)
      buttons.push_back(a->text(QAccessible::Name).toStdString());
    if (a->role() == QAccessible::List) continue;  // its lines are checked below
    for (int i = 0; i < a->childCount(); ++i) todo.push_back(a->child(i));
  }
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->childCount(), 5);
  EXPECT_NE(list->child(0)->text(QAccessible::Name).indexOf("A"), -1);
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Add..."), buttons.end());
  EXPECT_EQ(List()->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << "the keyboard reaches the list";
}

TEST_F(EditorWindowTest, KeysAndMenusWorkOnTheSelection) {
  PlaylistSetCurrent(3);
  Open();
  Select({2, 3});
  EXPECT_EQ(EditorTimeText(), "Selected playing time: 07:00");
  Key(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Titles(), "ACDBE");
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
  EXPECT_EQ(List()->model()->index(1, 0).data().toString(), "2. C - [3:00]");
  Key(Qt::Key_Down, Qt::AltModifier);
  Key(Qt::Key_Down, Qt::AltModifier);
  Key(Qt::Key_Down, Qt::AltModifier);  // stops at the bottom
  EXPECT_EQ(Titles(), "ABECD");
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4}));
  // The mover's arrows move the selection too, and it stays in the middle.
  auto* mover = Window()->findChild<QScrollBar*>("mover");
  ASSERT_NE(mover, nullptr);
  mover->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(Titles(), "ABCDE");
  EXPECT_EQ(mover->value(), 25);
  // Delete removes the selection; the current entry (D, index 3) is now at 2.
  Select({0, 2});
  Key(Qt::Key_Delete);
  EXPECT_EQ(Titles(), "BDE");
  EXPECT_EQ(playlist.current, 1);
  EXPECT_EQ(List()->model()->rowCount(), 3);
  EXPECT_EQ(List()->model()->index(0, 0).data().toString(), "1. B - [2:00]");
  // Ctrl+A, the Edit menu, Ctrl+Delete.
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(EditorTimeText(), "Selected playing time: 11:00");
  MenuItem("&Unselect all")->trigger();
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(EditorTimeText(), "Selected playing time: 11:00");  // the whole list
  Select({1});
  MenuItem("&Invert selection")->trigger();
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Titles(), "BE");
  // Sorting and reversing from the menu and keys refill the list.
  MenuItem("R&everse")->trigger();
  EXPECT_EQ(Titles(), "EB");
  EXPECT_EQ(List()->model()->index(0, 0).data().toString(), "1. E - [5:00]");
  MenuItem("by &Title")->trigger();
  EXPECT_EQ(Titles(), "BE");
  Key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Titles(), "EB");
  // Enter plays the first selected line.
  Select({1});
  Key(Qt::Key_Return);
  EXPECT_EQ(playlist.current, 1);
  EXPECT_EQ(host.plays, 1);
  EXPECT_EQ(host.titles, 1);
  // Ctrl+Shift+Delete empties the list; Ctrl+N as well.
  Key(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(PlaylistCount(), 0);
  EXPECT_EQ(List()->model()->rowCount(), 0);
  EXPECT_EQ(EditorTimeText(), "Selected playing time: 00:00");
}

TEST_F(EditorWindowTest, TagsAreEditedForTheSelectionUntilCancelled) {
  Open();
  Select({1, 2, 3});
  host.cancelTagsAt = 0;
  Key(Qt::Key_3, Qt::AltModifier);
  EXPECT_EQ(host.tagged, std::vector<std::string>{"/m/b.mp3"});
  EXPECT_EQ(Titles(), "ABCDE");  // cancelled on the first: nothing changes
  host.tagged.clear();
  host.cancelTagsAt = -1;
  MenuItem("ID&3 Tags...")->trigger();
  EXPECT_EQ(host.tagged.size(), 3u);
  // The titles are made again from the files (which do not exist: their names).
  EXPECT_EQ(playlist.entries[2].title, "/m/c.mp3");
  EXPECT_EQ(List()->model()->index(2, 0).data().toString(), "3. /m/c.mp3 - [3:00]");
}

// Ctrl+S asks for a name while none is remembered, then writes that file again without asking.
TEST_F(EditorWindowTest, QuickSaveAsksOnceThenRewrites) {
  Open();
  const std::string path = dir + "/list.pls";
  struct Step {
    bool dialogExpected;
    int entries;
  };
  const Step steps[] = {{true, 2}, {false, 3}, {false, 1}};
  for (const Step& step : steps) {
    Fill(step.entries);
    EditorRefill();
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      dialogSeen = true;
      d->selectFile(QString::fromStdString(path));
      static_cast<QDialog*>(d)->accept();
    });
    Key(Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(dialogSeen, step.dialogExpected);
    EXPECT_EQ(EditorRememberedName(), path);
    const std::string text = Read(path);
    EXPECT_NE(text.find("NumberOfEntries=" + std::to_string(step.entries)), std::string::npos)
        << text;
  }
  // The quick save keeps the longer list's keys; the dialog's save starts afresh.
  EXPECT_NE(Read(path).find("File3="), std::string::npos);
  // Ctrl+N forgets the name: the next Ctrl+S asks again.
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(EditorRememberedName(), "");
  bool asked = false;
  QTimer::singleShot(0, [&] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      asked = true;
      d->reject();
    }
  });
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(asked);
}

// A save that fails (a full disk) says so and leaves nothing remembered for Ctrl+S.
TEST_F(EditorWindowTest, FailedSaveIsReportedAndNotRemembered) {
  Open();
  const std::string path = dir + "/full.m3u";
  std::string message;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->selectFile(QString::fromStdString(path));
    SetReplaceFileFault(0);
    // The message box comes up once the dialog has closed.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      message = box->text().toStdString();
      box->accept();
    });
    static_cast<QDialog*>(d)->accept();
  });
  MenuItem("&Save playlist")->trigger();
  SetReplaceFileFault(-1);
  EXPECT_EQ(message, "Could not write the playlist to " + path);
  EXPECT_EQ(EditorRememberedName(), "");
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(EditorWindowTest, LoadReplacesTheListAndRemembersTheName) {
  const std::string path = dir + "/in.m3u";
  std::ofstream(path) << "x.mp3\nsub/y.mp3\n";
  Open();
  PlaylistSetCurrent(4);
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Load Playlist");
    d->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(d)->accept();
  });
  Key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(PlaylistCount(), 2);
  EXPECT_EQ(playlist.entries[1].file, dir + "/sub/y.mp3");
  EXPECT_EQ(playlist.current, 0);
  EXPECT_EQ(List()->model()->rowCount(), 2);
  EXPECT_EQ(Selected(), std::vector<int>{0});
  EXPECT_EQ(EditorRememberedName(), path);
  EXPECT_EQ(host.plays, 0);  // loading does not play
}

TEST_F(EditorWindowTest, ResizingKeepsTheLayout) {
  Open();
  QWidget* client = Window()->centralWidget();
  auto* add = Window()->findChildren<QPushButton*>()[0];
  QListView* list = List();
  Window()->resize(440, 320);
  QApplication::processEvents();
  const int addLeft = add->x(), addUp = client->height() - add->y();
  const int listRight = client->width() - list->geometry().right();
  const int listBottom = client->height() - list->geometry().bottom();
  const QSize sizes[] = {{700, 500}, {320, 200}, {1200, 260}, {440, 320}};
  for (const QSize& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width() << "x" << s.height());
    Window()->resize(s);
    QApplication::processEvents();
    EXPECT_EQ(add->x(), addLeft);
    EXPECT_EQ(client->height() - add->y(), addUp);
    EXPECT_EQ(list->geometry().topLeft(), QPoint(4, 4));
    EXPECT_EQ(client->width() - list->geometry().right(), listRight);
    EXPECT_EQ(client->height() - list->geometry().bottom(), listBottom);
    EXPECT_EQ(settings.editorWidth, s.width());
    EXPECT_EQ(settings.editorHeight, s.height());
    // The grip is painted in the bottom-right corner.
    QImage shot = client->grab().toImage();
    int light = 0;
    for (int y = shot.height() - 14; y < shot.height(); ++y)
      for (int x = shot.width() - 14; x < shot.width(); ++x)
        if (shot.pixelColor(x, y) == QColor(214, 214, 222)) ++light;
    EXPECT_GT(light, 10);
  }
}

TEST_F(EditorWindowTest, PlaceAndSizePersist) {
  settings.editorWidth = 500;
  settings.editorHeight = 350;
  settings.editorX = 120;
  settings.editorY = 80;
  Open();
  EXPECT_EQ(Window()->size(), QSize(500, 350));
  EXPECT_EQ(Window()->pos(), QPoint(120, 80));
  Window()->move(200, 150);
  Window()->resize(520, 380);
  QApplication::processEvents();
  ToggleEditor();
  QApplication::processEvents();
  EXPECT_EQ(settings.editorX, 200);
  EXPECT_EQ(settings.editorY, 150);
  Open();
  EXPECT_EQ(Window()->size(), QSize(520, 380));
  EXPECT_EQ(Window()->pos(), QPoint(200, 150));
  // A size never saved is the window's own, stored back.
  ToggleEditor();
  settings.editorWidth = -1;
  Open();
  EXPECT_GT(settings.editorWidth, 0);
  EXPECT_EQ(Window()->width(), settings.editorWidth);
}

TEST_F(EditorWindowTest, NewLinesAreInsertedKeepingTheSelection) {
  Open();
  Select({1});
  PlaylistAppend("/m/z.mp3", "Z", -1);
  EditorInsertNewLines();
  EXPECT_EQ(List()->model()->rowCount(), 6);
  EXPECT_EQ(Selected(), std::vector<int>{1});
  EXPECT_EQ(List()->model()->index(5, 0).data().toString(), "6. Z");
  // A length learnt while playing shows in the line when the entry is shown.
  PlaylistSetCurrent(5);
  PlaylistSetCurrentLength(61);
  EditorShowEntry(5);
  EXPECT_EQ(List()->model()->index(5, 0).data().toString(), "6. Z - [1:01]");
  EXPECT_EQ(Selected(), std::vector<int>{5});
}

// A long add shows its count in the editor about five times a second and lets the windows draw.
TEST_F(EditorWindowTest, LongAddsShowTheirProgress) {
  Open();
  QElapsedTimer sinceStart;
  sinceStart.start();
  LongAddWaitCursor(true);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  bool timerRan = false;
  QTimer::singleShot(0, [&] { timerRan = true; });
  LongAddProgress();  // too soon: nothing yet
  // (Unless a loaded machine kept this thread away for the whole fifth of a second.)
  if (sinceStart.elapsed() < 200) {
    EXPECT_FALSE(timerRan);
    EXPECT_EQ(EditorTimeText(), "Selected playing time: 01:00");
  }
  QTest::qWait(250);
  timerRan = false;
  QTimer::singleShot(0, [&] { timerRan = true; });
  PlaylistAppend("/m/x.mp3", "X", 1);
  LongAddProgress();
  EXPECT_TRUE(timerRan);
  EXPECT_EQ(EditorTimeText(), "Adding files: 6 entries");
  LongAddWaitCursor(false);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(EditorTimeText(), "Selected playing time: 01:00");
}

TEST_F(EditorWindowTest, DroppedFilesAreAppended) {
  Open();
  Select({0});
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/m/new one.mp3"), QUrl::fromLocalFile("/m/new two.mp3")});
  QPoint at = Window()->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Window(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Window(), &drop);
  ASSERT_EQ(PlaylistCount(), 7);
  EXPECT_EQ(playlist.entries[5].file, "/m/new one.mp3");
  EXPECT_EQ(List()->model()->rowCount(), 7);
  EXPECT_EQ(List()->model()->index(6, 0).data().toString(), "7. /m/new two.mp3");
  EXPECT_EQ(Selected(), std::vector<int>{0});  // the selection stays
}

TEST(EditorGrip, HitTest) {
  // Grip at (100, 100), window corner at (114, 114): the triangle below the diagonal.
  struct Case {
    int x, y;
    bool hit;
  };
  const Case cases[] = {
      {113, 113, true},  {101, 113, true},  {113, 101, true},  {107, 107, true},
      {100, 113, false},  // on the grip's left edge
      {113, 100, false}, {101, 101, false}, {104, 105, false}, {106, 107, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EditorGripHit(c.x, c.y, 100, 100, 114, 114), c.hit) << c.x << "," << c.y;
}

}  // namespace
}  // namespace plovex
