// The playlist editor's host: what the editor asks of the main window and the engine.
#include "ui/editor/editor_link.h"

#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/player_control.h"
#include "commands/window_registry.h"
#include "settings/settings.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/main/main_window.h"
#include "ui/tags/tag_editor_dialog.h"
#include "ui/tags/tag_edits.h"

namespace plovex {

namespace {

class EditorOnMainWindow : public EditorHost {
 public:
  QWidget* MainWindow() override { return MainWindowWidget(); }
  void ShownChanged() override {
    SecondaryWindowShown(CMD_EDITOR_WINDOW, settings.editorShown != 0);
  }
  void ApplyWindowModes() override { plovex::ApplyWindowModes(); }
  void RefreshTitle() override {
    ListControl().GetCurrent();
    CurrentCommandWindow().Refresh(REFRESH_TITLE);
  }
  void PlayCurrent() override {
    ListControl().GetCurrent();
    Transport().Play();
  }
  void Stop() override { Transport().Stop(); }
  void AddFiles(QWidget* owner) override { OpenFilesDialog(0, owner); }
  void AddLocation(QWidget* owner) override { OpenLocationDialog(0, owner); }
  bool HasTagEditor() override { return true; }
  // The titles of the file follow a saved or removed tag, the main window's too when it plays.
  int EditTag(QWidget* owner, const std::string& file) override {
    const int result = TagEditorDialog(owner, file);
    if (result == 0 && TitlesFollowTag(file) > 0) EditorRedrawLines();
    return result;
  }
};

}  // namespace

EditorHost& MainWindowEditorHost() {
  static EditorOnMainWindow host;
  return host;
}

}  // namespace plovex
