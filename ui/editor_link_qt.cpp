// The playlist editor's host: what the editor asks of the main window and the engine.
#include "ui/editor_link.h"

#include "engine/shell_hooks.h"
#include "playlist/playlist.h"
#include "playlist/playlist_editor_window.h"
#include "settings/settings.h"
#include "ui/command_dispatch.h"
#include "ui/command_table.h"
#include "ui/main_window.h"
#include "ui/player_link.h"
#include "ui/skin/skin_draw.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace plovex {

namespace {

class EditorOnMainWindow : public EditorHost {
 public:
  QWidget* MainWindow() override { return MainWindowWidget(); }
  void ShownChanged() override {
    if (commandHost.setCheck)
      commandHost.setCheck(commandHost.context, CMD_EDITOR_WINDOW, settings.editorShown);
    if (MainWindowExists()) DrawWindowButtons(settings.eqShown, 0, settings.editorShown, 0);
  }
  // The qualified name reaches the free function; without plovex:: the method would call itself
  // without end.
  void ApplyWindowModes() override { plovex::ApplyWindowModes(); }
  void RefreshTitle() override {
    LinkGetCurrent();
    if (commandHost.refresh) commandHost.refresh(commandHost.context, REFRESH_TITLE);
  }
  void PlayCurrent() override {
    LinkGetCurrent();
    LinkPlay();
  }
  void Stop() override { LinkStop(); }
  void AddFiles(QWidget* owner) override { OpenFilesDialog(0, owner); }
  void AddLocation(QWidget* owner) override { OpenLocationDialog(0, owner); }
};

// Long adds can nest. For on, on, off, off the depth runs 1, 2, 1, 0: the timer starts at the
// first and the time text returns at the last. An extra off leaves it at 0.
int longAddDepth = 0;
QElapsedTimer sinceShown;
constexpr int PROGRESS_MS = 200;

}  // namespace

void LongAddWaitCursor(bool on) {
  WaitCursor(on ? 1 : 0);
  if (on) {
    if (longAddDepth++ == 0) sinceShown.start();
  } else if (longAddDepth > 0 && --longAddDepth == 0) {
    EditorRecomputeTime();
  }
}

void LongAddProgress() {
  // The depth is tested first because the timer is not started until an add begins. An add shorter
  // than PROGRESS_MS shows no count.
  if (longAddDepth == 0 || sinceShown.elapsed() < PROGRESS_MS) return;
  EditorShowAddProgress(PlaylistCount());
  // Paint and timers, not clicks or keys: nothing can start another add meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers);
  // Restarted after the painting, so the time that took does not count towards the next 200 ms.
  sinceShown.restart();
}

EditorHost& MainWindowEditorHost() {
  // Built on the first call and kept until the program exits, so the reference stays valid for
  // whoever stores it.
  static EditorOnMainWindow host;
  return host;
}

}  // namespace plovex
