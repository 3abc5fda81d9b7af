// The equalizer and the tag editor as the real main window runs them: its EQ button, the menu's
// check mark, Alt+G, the start-up restore, and "View File Info" with the titles that follow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <functional>

#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/window_registry.h"
#include "engine/engine_shell.h"
#include "eq/eq_presets.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tags/id3v1.h"
#include "tests/ui/eq/eq_window_probes.h"
#include "tests/ui/main_window_probes.h"
#include "tests/ui/next_modal.h"
#include "ui/editor/editor_link.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/eq/eq_window.h"
#include "ui/main/main_window.h"
#include "ui/main/secondary_windows.h"
#include "ui/preferences/preferences_dialog.h"

namespace plovex {
namespace {

// The equalizer button's pixels in the window's picture.
QImage EqButton() {
  return MainWindowWidget()->grab(QRect(219, 58, 23, 12)).toImage();
}

class MainWindowLink : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = DefaultSettings();
    settings.eqX = 300;
    settings.eqY = 200;
    SetEngineShell(&MainWindowShell());
    SetCommandWindow(&MainWindowCommands());
    SetEqPresetEvents(&EqWindowPresetEvents());
    RegisterSecondaryWindows();
    if (!MainWindowExists()) CreateMainWindow();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (EqWindowOpen()) CloseEqWindow();
    QApplication::processEvents();
    PlaylistClear();
    CurrentShellTexts() = ShellTexts();
    SetEqPresetEvents(nullptr);
  }
};

TEST_F(MainWindowLink, TheEqButtonTheMenuAndAltGOpenAndCloseTheEqualizer) {
  const QImage released = EqButton();
  SendMainCommand(CMD_EQ_WINDOW);
  ASSERT_TRUE(EqWindowOpen());
  EXPECT_EQ(settings.eqShown, 1);
  EXPECT_EQ(SecondaryWindowCheck(CMD_EQ_WINDOW), 1);
  EXPECT_EQ(WindowButtonLit(MAIN_BUTTON_EQ), 1);
  QApplication::processEvents();
  EXPECT_NE(EqButton(), released) << "the button is drawn lit";
  EXPECT_EQ(EqWindowWidget()->parentWidget(), MainWindowWidget()) << "mainIsParent is on";
  // The window's own Close button: everything follows.
  EqWindowWidget()->findChild<QPushButton*>("eqClose")->click();
  QApplication::processEvents();
  EXPECT_FALSE(EqWindowOpen());
  EXPECT_EQ(settings.eqShown, 0);
  EXPECT_EQ(SecondaryWindowCheck(CMD_EQ_WINDOW), 0);
  EXPECT_EQ(EqButton(), released);
  // Alt+G in the main window, twice.
  for (bool open : {true, false}) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_G, Qt::AltModifier);
    QApplication::sendEvent(MainWindowWidget(), &key);
    QApplication::processEvents();
    EXPECT_EQ(EqWindowOpen(), open);
    EXPECT_EQ(settings.eqShown, open ? 1 : 0);
  }
  // A click on the button, and Alt+G from the equalizer itself.
  MainWindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(225, 62));
  MainWindowProc(WM_LBUTTONUP, 0, MakeLParam(225, 62));
  ASSERT_TRUE(EqWindowOpen());
  QKeyEvent key(QEvent::KeyPress, Qt::Key_G, Qt::AltModifier);
  QApplication::sendEvent(EqWindowWidget(), &key);
  QApplication::processEvents();
  EXPECT_FALSE(EqWindowOpen());
}

// The Display page's OK closes and opens the equalizer again in one go, so a new parent takes
// effect; the window closed a moment before is only deleted later and must not be the one shown.
TEST_F(MainWindowLink, TheEqualizerStaysOpenWhenTheDisplayPageIsConfirmed) {
  SendMainCommand(CMD_EQ_WINDOW);
  ASSERT_TRUE(EqWindowOpen());
  QApplication::processEvents();
  const QWidget* before = EqWindowWidget();
  {
    PreferencesSheet sheet(MainWindowWidget(), 1);
    sheet.Apply();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  ASSERT_TRUE(EqWindowOpen());
  EXPECT_NE(EqWindowWidget(), before) << "a new window, with the parent now chosen";
  EXPECT_TRUE(EqWindowWidget()->isVisible());
  EXPECT_EQ(settings.eqShown, 1);
  EXPECT_EQ(SecondaryWindowCheck(CMD_EQ_WINDOW), 1);
  // Closed and opened again by the command itself, without the event loop in between.
  SendMainCommand(CMD_EQ_WINDOW);
  SendMainCommand(CMD_EQ_WINDOW);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(EqWindowOpen());
  EXPECT_TRUE(EqWindowWidget()->isVisible());
}

TEST_F(MainWindowLink, AWindowOpenAtExitOpensAgainAtItsPlace) {
  settings.eqShown = 1;
  RestoreSecondaryWindows();
  ASSERT_TRUE(EqWindowOpen());
  EXPECT_EQ(settings.eqShown, 1);
  EXPECT_EQ(SecondaryWindowCheck(CMD_EQ_WINDOW), 1);
  EXPECT_EQ(EqWindowWidget()->pos(), QPoint(300, 200));
}

// A first start (no saved places) docks the equalizer below the main window and the editor below
// it, so none hides another; saved places are kept.
TEST_F(MainWindowLink, WithoutSavedPlacesTheWindowsOpenDockedBelowTheMainWindow) {
  SetEditorHost(&MainWindowEditorHost());
  struct Case {
    bool saved;
    QPoint eq, editor;
  };
  for (const Case& c : {Case{false, {}, {}}, Case{true, {300, 200}, {420, 330}}}) {
    settings = DefaultSettings();
    if (c.saved) {
      settings.eqX = c.eq.x();
      settings.eqY = c.eq.y();
      settings.editorX = c.editor.x();
      settings.editorY = c.editor.y();
    }
    ApplyWindowModes();
    SendMainCommand(CMD_EQ_WINDOW);
    SendMainCommand(CMD_EDITOR_WINDOW);
    QApplication::processEvents();
    ASSERT_TRUE(EqWindowOpen());
    ASSERT_TRUE(EditorIsOpen());
    const QRect main = MainWindowWidget()->frameGeometry();
    const QRect eq = EqWindowWidget()->frameGeometry();
    const QRect editor = EditorWindow()->frameGeometry();
    if (c.saved) {
      EXPECT_EQ(eq.topLeft(), c.eq);
      EXPECT_EQ(editor.topLeft(), c.editor);
    } else {
      EXPECT_EQ(main.topLeft(), QPoint(50, 50));
      EXPECT_EQ(eq.topLeft(), QPoint(main.left(), main.bottom() + 1)) << "docked below the main";
      EXPECT_EQ(editor.topLeft(), QPoint(main.left(), eq.bottom() + 1)) << "docked below the EQ";
      EXPECT_FALSE(main.intersects(eq));
      EXPECT_FALSE(main.intersects(editor));
      EXPECT_FALSE(eq.intersects(editor));
      // The places are kept for the next start.
      EXPECT_EQ(QPoint(settings.eqX, settings.eqY), eq.topLeft());
      EXPECT_EQ(QPoint(settings.editorX, settings.editorY), editor.topLeft());
    }
    SendMainCommand(CMD_EDITOR_WINDOW);
    CloseEqWindow();
    QApplication::processEvents();
  }
  SetEditorHost(nullptr);
}

TEST_F(MainWindowLink, FileInfoEditsTheCurrentFilesTagAndTheTitlesFollow) {
  char tmpl[] = "/tmp/plovex-fileinfo-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string file = dir + "/song.mp3";
  std::ofstream(file, std::ios::binary)
      << std::string("\xFF\xFB\x90\x44", 4) << std::string(3000, '\0');
  PlaylistAppend(file, "song", -1);
  PlaylistAppend(dir + "/other.mp3", "other", -1);
  PlaylistAppend(file, "song", -1);
  PlaylistSetCurrent(0);
  CurrentShellTexts().currentFile = file;
  CurrentShellTexts().currentTitle = "song";
  settings.titleFormat[0] = 0;
  SetSettingsText(settings.titleFormat, "%1 - %2");
  bool shown = false;
  OnModal([&](QDialog* d) {
    shown = d->windowTitle() == "Plovex - ID3 Tag Editor";
    d->findChild<QLineEdit*>("tagTitle")->setText("New Title");
    d->findChild<QLineEdit*>("tagArtist")->setText("Band");
    d->findChild<QPushButton*>("tagSave")->click();
  });
  SendMainCommand(CMD_FILE_INFO);
  EXPECT_TRUE(shown);
  Id3v1Tag tag;
  ASSERT_TRUE(ReadTag(file, &tag));
  EXPECT_EQ(tag.title, "New Title");
  EXPECT_EQ(playlist.entries[0].title, "Band - New Title");
  EXPECT_EQ(playlist.entries[1].title, "other");
  EXPECT_EQ(playlist.entries[2].title, "Band - New Title");
  EXPECT_EQ(CurrentShellTexts().currentTitle, "1. Band - New Title")
      << "numbered, as Play shows it";
  EXPECT_EQ(CaptionText(), "1. Band - New Title - Plovex [Stopped]");
  // Cancel leaves everything; without a current file nothing opens.
  OnModal([](QDialog* d) { d->findChild<QPushButton*>("tagCancel")->click(); });
  SendMainCommand(CMD_FILE_INFO);
  EXPECT_EQ(CurrentShellTexts().currentTitle, "1. Band - New Title");
  std::system(("rm -rf '" + dir + "'").c_str());
}

// "ID3 Tags..." in the playlist editor: the tag editor for each selected entry in turn, until one
// is cancelled; the edited entries' titles follow.
TEST_F(MainWindowLink, TheEditorsTagCommandWalksTheSelectionUntilCancel) {
  char tmpl[] = "/tmp/plovex-editortags-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::vector<std::string> files;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
    files.push_back(dir + "/" + name);
    std::ofstream(files.back(), std::ios::binary) << std::string(3000, '\x22');
    PlaylistAppend(files.back(), name, -1);
  }
  PlaylistSetCurrent(0);
  SetEditorHost(&MainWindowEditorHost());
  SendMainCommand(CMD_EDITOR_WINDOW);
  ASSERT_TRUE(EditorIsOpen());
  auto* list = EditorWindow()->findChild<QListView*>();
  list->clearSelection();
  for (int r : {1, 2, 3})
    list->selectionModel()->select(list->model()->index(r, 0), QItemSelectionModel::Select);
  std::vector<std::string> opened;
  std::function<void(QDialog*)> save = [&](QDialog* d) {
    opened.push_back(d->findChild<QLineEdit*>("tagFile")->text().toStdString());
    d->findChild<QLineEdit*>("tagArtist")->setText("Walker");
    d->findChild<QPushButton*>("tagSave")->click();
    // The next entry's dialog is cancelled.
    OnModal([&](QDialog* next) {
      opened.push_back(next->findChild<QLineEdit*>("tagFile")->text().toStdString());
      next->findChild<QPushButton*>("tagCancel")->click();
    });
  };
  OnModal(save);
  EditorCommand(40208);
  EXPECT_EQ(opened, (std::vector<std::string>{files[1], files[2]})) << "d.mp3 is never reached";
  Id3v1Tag tag;
  EXPECT_TRUE(ReadTag(files[1], &tag));
  EXPECT_EQ(tag.artist, "Walker");
  EXPECT_FALSE(ReadTag(files[2], &tag)) << "cancelled";
  EXPECT_EQ(playlist.entries[1].title, "Walker - b.mp3");
  EXPECT_EQ(playlist.entries[2].title, "c.mp3");
  EXPECT_EQ(playlist.current, 0) << "the current entry is given back";
  SendMainCommand(CMD_EDITOR_WINDOW);
  SetEditorHost(nullptr);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace plovex
