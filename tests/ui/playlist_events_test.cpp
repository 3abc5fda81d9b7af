// The playlist's events in the real window: a long add shows the wait cursor, and a playlist file
// opened as a location replaces the list, stops the old track, shows the new title and plays it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "app/wiring.h"
#include "commands/command_table.h"
#include "commands/engine_player.h"
#include "commands/front_end_playlist_events.h"
#include "commands/player_control.h"
#include "engine/engine_shell.h"
#include "engine/playback_control.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "remote/remote_control.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/ui/main_window_probes.h"
#include "tests/ui/next_modal.h"
#include "tests/ui/no_modal_commands.h"
#include "tests/ui/window_wiring.h"
#include "ui/editor/editor_link.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/main/main_window.h"

namespace plovex {
namespace {

// The front ends' events, noting the cursor each added entry saw.
struct WatchedEvents : FrontEndPlaylistEvents {
  // Both counts start at zero in each test, since the test framework builds a new fixture, and
  // with it a new WatchedEvents, for every one.
  int added = 0, addedUnderWaitCursor = 0;
  void EntryAdded() override {
    ++added;
    // Qt returns null when no override cursor is set, so an entry added without one raises added
    // alone; comparing the two counts shows whether the cursor was up for the whole add.
    const QCursor* c = QGuiApplication::overrideCursor();
    if (c && c->shape() == Qt::WaitCursor) ++addedUnderWaitCursor;
  }
};

// Wires the real window to objects the fixture owns. They outlive TearDown, which runs before the
// members are destroyed, so playback is stopped and the player unwired while they still exist.
class PlaylistEventsInTheWindow : public ::testing::Test {
 protected:
  WatchedEvents events;
  NoModalCommands commands;
  void SetUp() override {
    WireWindowForTest(commands, remote, events);
    CreateMainWindow();
    QApplication::processEvents();
  }
  void TearDown() override {
    Stop();
    UnwirePlayer();
    PlaylistClear();
  }
  SilentRemoteFrontEnd remote;
  // The name matters to the tests: without its extension it is the title they expect, as first.mp3
  // becomes "1. first".
  std::string Clip(const std::string& name) {
    const std::string path = TestTempDir() + "/" + name;
    WriteWholeFile(path, ClipFrames(200000));
    return path;
  }
};

TEST_F(PlaylistEventsInTheWindow, ATreeIsAddedUnderTheWaitCursorAndItGoesAfterwards) {
  const std::string dir = TestTempDir() + "/tree";
  std::filesystem::create_directories(dir + "/inner");
  // One byte is enough because the add is judged by its entries, not by playable audio. The
  // temporary stream closes at the end of its statement, so the file is complete before the folder
  // is read.
  for (const char* n : {"/a.mp3", "/b.mp3", "/inner/c.mp3"}) std::ofstream(dir + n) << "x";
  PlaylistAddDirectory(dir);
  EXPECT_EQ(PlaylistCount(), 3);
  EXPECT_EQ(events.added, 3);
  EXPECT_EQ(events.addedUnderWaitCursor, 3);
  // Null means the stack of override cursors is empty: whatever was pushed during the add was
  // popped again.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is back afterwards";
}

TEST_F(PlaylistEventsInTheWindow, OpenLocationWithAPlaylistFileReplacesStopsAndPlaysItsFirst) {
  const std::string old = Clip("old.mp3");
  const std::string first = Clip("first.mp3");
  const std::string second = Clip("second.mp3");
  const std::string list = TestTempDir() + "/list.m3u";
  std::ofstream(list) << first << "\n" << second << "\n";
  PlaylistAddFile(old);
  ListControl().GetCurrent();
  Transport().Play();
  // These two checks fix the starting point, so that a later change of file to first can come only
  // from the dialog.
  ASSERT_TRUE(PlaybackPlaying());
  ASSERT_EQ(CurrentShellTexts().currentFile, old);

  // The user types the playlist's name into Open Location and confirms.
  QTimer::singleShot(0, [&] {
    // Runs inside the dialog's own event loop, because OpenLocationDialog returns only after the
    // dialog has ended; that is why the timer is queued before the call.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>()->setText(QString::fromStdString(list));
    dialog->accept();
  });
  OpenLocationDialog(1);

  EXPECT_EQ(PlaylistCount(), 2) << "the list was replaced";
  // Counts over the whole test, yet the earlier add of old is not in it: the 2 are first and
  // second.
  EXPECT_EQ(events.addedUnderWaitCursor, 2);
  EXPECT_TRUE(PlaybackPlaying()) << "mode 0 plays";
  EXPECT_EQ(CurrentShellTexts().currentFile, first) << "the old track stopped for the new first";
  EXPECT_EQ(CurrentShellTexts().currentTitle, "1. first");
  EXPECT_EQ(CaptionText(), "1. first - Plovex") << "the window shows the new entry";
}

// A list loaded in the editor changes the song display; the caption (what taskbars and Alt+Tab
// show) follows it, keeping its state.
TEST_F(PlaylistEventsInTheWindow, TheCaptionFollowsTheDisplayAfterAListLoad) {
  SetEditorHost(&MainWindowEditorHost());
  char tmpl[] = "/tmp/plovex-caption-XXXXXX";
  // mkdtemp writes the unique name over the X characters, so the template has to be a writable
  // array.
  const std::string dir = mkdtemp(tmpl);
  const std::string list = dir + "/list.m3u";
  std::ofstream(list) << "#EXTM3U\n#EXTINF:100,BETA - SECOND\n" << dir << "/b.mp3\n";
  // Neither this file nor b.mp3 is created; the test needs entries and titles, not audio.
  PlaylistAppend(dir + "/v2.mp3", "V2only - ID3v2 only file", -1);
  PlaylistSetCurrent(0);
  ListControl().GetCurrent();
  Transport().Stop();
  ASSERT_EQ(CaptionText(), "1. V2only - ID3v2 only file - Plovex [Stopped]");
  ToggleEditor();
  ASSERT_TRUE(EditorIsOpen());
  // Set up before the load command, which blocks while its file dialog is open.
  OnModal([&](QDialog* d) {
    auto* files = qobject_cast<QFileDialog*>(d);
    ASSERT_NE(files, nullptr);
    files->selectFile(QString::fromStdString(list));
    // accept is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(files, "accept");
  });
  EditorCommand(EDITOR_LOAD);
  const std::string shown = CurrentShellTexts().currentTitle;
  // The expected title is the number and the full path, not the BETA - SECOND of the list's
  // #EXTINF line.
  EXPECT_EQ(shown, "1. " + dir + "/b.mp3") << "the display shows the loaded list's first entry";
  EXPECT_EQ(CaptionText(), shown + " - Plovex [Stopped]");
  EXPECT_EQ(MainWindowWidget()->windowTitle().toStdString(), CaptionText());
  ToggleEditor();
  SetEditorHost(nullptr);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace plovex
