// The commands as the program registers them open the preferences (at the page last used) and
// the About box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/window_registry.h"
#include "settings/preferences_fields.h"
#include "settings/settings.h"
#include "ui/about/about_dialog.h"
#include "ui/main/secondary_windows.h"
#include "ui/preferences/preferences_dialog.h"

namespace plovex {
namespace {

// Runs a command and reports the modal dialog it showed: its title and its current page.
struct Shown {
  std::string title;
  int page = -1;
};

Shown RunAndClose(int command) {
  static Shown shown;
  shown = Shown();
  QTimer::singleShot(50, [] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    shown.title = w->windowTitle().toStdString();
    if (auto* tabs = w->findChild<QTabWidget*>()) shown.page = tabs->currentIndex();
    w->close();
  });
  RunSecondaryWindow(command);
  return shown;
}

TEST(DialogCommands, PreferencesAndAboutOpenFromTheirCommands) {
  char tmpl[] = "/tmp/plovex-dialogs-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  settingsFiles = SettingsFileNamesFor(dir + "/Plovex.");  // the sheet saves when it closes
  RegisterSecondaryWindows();
  preferencesStartPage = PREFS_PAGE_BUFFERING;
  Shown prefs = RunAndClose(CMD_PREFERENCES);
  EXPECT_EQ(prefs.title, "Plovex - Preferences");
  EXPECT_EQ(prefs.page, PREFS_PAGE_BUFFERING);
  // Asked again while it shows, no second sheet opens over it.
  static int modalsSeen = 0;
  QTimer::singleShot(50, [] {
    QWidget* first = QApplication::activeModalWidget();
    // A second sheet, if one opened, is counted and closed so the test goes on.
    QTimer second;
    second.setSingleShot(true);
    QObject::connect(&second, &QTimer::timeout, [first] {
      QWidget* now = QApplication::activeModalWidget();
      if (now && now != first) {
        modalsSeen = 2;
        now->close();
      }
    });
    second.start(50);
    RunSecondaryWindow(CMD_PREFERENCES);  // returns at once
    if (modalsSeen == 0) modalsSeen = 1;
    if (first) first->close();
  });
  RunSecondaryWindow(CMD_PREFERENCES);
  EXPECT_EQ(modalsSeen, 1);
  Shown about = RunAndClose(CMD_ABOUT);
  EXPECT_EQ(about.title, "About Plovex");
  EXPECT_EQ(about.page, 0);
  settingsFiles = SettingsFileNames();
  std::remove((dir + "/Plovex.cf").c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace plovex
