// The one list of the player's secondary windows. A window adds one line to
// RegisterSecondaryWindows, naming what its own files provide:
//
//   RegisterSecondaryWindow({CMD_EQ_WINDOW, &TheEqWindow(), &Settings::eqShown, true,
//                            MAIN_BUTTON_EQ});
//
// (the command that toggles it, its SecondaryWindow, its "shown" setting or nullptr for a modal
// dialog, whether its menu items carry a check mark, and the main-window button it lights).
#include "ui/main/secondary_windows.h"

#include "commands/command_table.h"
#include "commands/player_control.h"
#include "commands/window_registry.h"
#include "engine/engine_shell.h"
#include "ui/about/about_dialog.h"
#include "ui/dialogs/jump_dialogs.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/eq/eq_window.h"
#include "ui/main/main_window.h"
#include "ui/preferences/preferences_dialog.h"
#include "ui/tags/tag_editor_dialog.h"
#include "ui/tags/tag_edits.h"

namespace plovex {

namespace {

// The preferences sheet, at the page preferencesStartPage names.
class PreferencesWindow : public SecondaryWindow {
 public:
  // A modal dialog: it has ended when Open returns.
  void Close() override {}
  int Open() override {
    PreferencesDialog(MainWindowWidget());
    return 0;
  }
};

class AboutWindow : public SecondaryWindow {
 public:
  // A modal dialog: it has ended when Open returns.
  void Close() override {}
  int Open() override {
    AboutDialog(MainWindowWidget());
    return 0;
  }
};

// The playlist editor keeps editorShown itself and tells the registry (its host's ShownChanged).
class PlaylistEditorWindow : public SecondaryWindow {
 public:
  int Open() override {
    if (!EditorIsOpen()) ToggleEditor();
    return 0;
  }
  void Close() override {
    if (EditorIsOpen()) ToggleEditor();
  }
};

// Milliseconds into the playing track, negative when cancelled.
class JumpToTimeWindow : public SecondaryWindow {
 public:
  // A modal dialog: it has ended when Open returns.
  void Close() override {}
  int Open() override {
    return JumpToTimeDialog(MainWindowWidget(), Transport().LengthSeconds(),
                            Transport().OutputTimeMs());
  }
};

// An entry's index, negative when cancelled.
class JumpToFileWindow : public SecondaryWindow {
 public:
  // A modal dialog: it has ended when Open returns.
  void Close() override {}
  int Open() override { return JumpToFileDialog(MainWindowWidget()); }
};

// "View File Info" (Alt+3, the clutterbar's I, a double click on the song title): the tag editor
// for the current entry; the titles follow a saved or removed tag.
class FileInfoBox : public SecondaryWindow {
 public:
  // A modal dialog: it has ended when Open returns.
  void Close() override {}
  int Open() override {
    const std::string file = CurrentShellTexts().currentFile;
    if (file.empty()) return 1;
    const int result = TagEditorDialog(MainWindowWidget(), file);
    if (result == 0 && TitlesFollowTag(file) > 0) EditorRedrawLines();
    return result;
  }
};

}  // namespace

void RegisterSecondaryWindows() {
  static PreferencesWindow preferences;
  static AboutWindow about;
  static PlaylistEditorWindow editor;
  static JumpToTimeWindow jumpToTime;
  static JumpToFileWindow jumpToFile;
  ClearSecondaryWindows();
  RegisterSecondaryWindow({CMD_PREFERENCES, &preferences});
  RegisterSecondaryWindow({CMD_ABOUT, &about});
  RegisterSecondaryWindow(
      {CMD_EDITOR_WINDOW, &editor, &Settings::editorShown, true, MAIN_BUTTON_EDITOR});
  RegisterSecondaryWindow({CMD_JUMP_TO_TIME, &jumpToTime});
  RegisterSecondaryWindow({CMD_JUMP_TO_FILE, &jumpToFile});
  RegisterSecondaryWindow(
      {CMD_EQ_WINDOW, &TheEqWindow(), &Settings::eqShown, true, MAIN_BUTTON_EQ});
  static FileInfoBox fileInfo;
  RegisterSecondaryWindow({CMD_FILE_INFO, &fileInfo, nullptr, false, MAIN_BUTTON_NONE});
}

}  // namespace plovex
