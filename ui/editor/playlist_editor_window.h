// The playlist editor window: a resizable window with a menu bar, the list of entries (a view over
// the playlist, so long lists open at once), the mover, the "&Add..." and "&Remove..." buttons,
// the selected playing time and a grip. Its commands are the editor's ids (40201-40216, 1032-1039,
// 40184 and 2 to close). UI thread only.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace plovex {

// The editor's command ids.
enum : int {
  EDITOR_CLOSE = 2,
  EDITOR_ADD_FILES = 1032,
  EDITOR_REMOVE_SELECTED = 1034,
  EDITOR_REMOVE_UNSELECTED = 1035,
  EDITOR_ADD_DIRECTORY = 1036,
  EDITOR_ADD_LOCATION = 1039,
  EDITOR_PLAY_SELECTED = 40184,
  EDITOR_CLEAR = 40201,
  EDITOR_LOAD = 40202,
  EDITOR_QUICK_SAVE = 40203,
  EDITOR_SAVE = 40204,
  EDITOR_SELECT_ALL = 40205,
  EDITOR_INVERT_SELECTION = 40206,
  EDITOR_UNSELECT_ALL = 40207,
  EDITOR_TAGS = 40208,
  EDITOR_SORT_TITLE = 40209,
  EDITOR_SORT_FILENAME = 40210,
  EDITOR_SORT_PATH = 40211,
  EDITOR_RANDOMIZE = 40212,
  EDITOR_REVERSE = 40213,
  EDITOR_REMOVE_ALL = 40214,
  EDITOR_MOVE_UP = 40215,
  EDITOR_MOVE_DOWN = 40216,
};

// What the editor asks of the rest of the player, wired once at start-up. Until it is wired the
// editor works on the list alone: every operation here does nothing.
class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // The main window (the editor's parent when mainIsParent is on), or null.
  virtual QWidget* MainWindow() = 0;
  // settings.editorShown changed: the main window's menu check and editor button follow it.
  virtual void ShownChanged() = 0;
  // The windows' placement and always-on-top state applied again (the editor just opened).
  virtual void ApplyWindowModes() = 0;
  // The main window's title from the current entry (PlaylistGetCurrent).
  virtual void RefreshTitle() = 0;
  // The current entry played (its title refreshed first).
  virtual void PlayCurrent() = 0;
  // Playback stopped (a loaded list replaced the one playing).
  virtual void Stop() = 0;
  // The add dialogs, owned by the editor: files, and a location.
  virtual void AddFiles(QWidget* owner) = 0;
  virtual void AddLocation(QWidget* owner) = 0;
  // True when a tag editor exists; "ID3 Tags" is greyed out without one.
  virtual bool HasTagEditor() = 0;
  // The tag editor on one file: 1 when cancelled, else 0.
  virtual int EditTag(QWidget* owner, const std::string& file) = 0;
};

// The editor without a main window (the editor's own tests): no owner, no tag editor, and the
// title, playback and the add dialogs are left alone.
class SilentEditorHost : public EditorHost {
 public:
  QWidget* MainWindow() override { return nullptr; }
  void ShownChanged() override {}
  void ApplyWindowModes() override {}
  void RefreshTitle() override {}
  void PlayCurrent() override {}
  void Stop() override {}
  void AddFiles(QWidget*) override {}
  void AddLocation(QWidget*) override {}
  bool HasTagEditor() override { return false; }
  int EditTag(QWidget*, const std::string&) override { return 1; }
};
// The host in force; null puts the one that does nothing back.
void SetEditorHost(EditorHost* host);

// Opens the editor, or closes it when it is open (the main window's button, Alt+E, 40040).
void ToggleEditor();
bool EditorIsOpen();
// The editor's window, or null while it is closed.
QWidget* EditorWindow();
// Runs one of the editor's commands; returns 1 when the id is one, else 0 (also while closed).
int EditorCommand(int id);

// The requests the rest of the player sends; each does nothing while the editor is closed.
// Refill: every line again, the current entry selected, the time recomputed.
void EditorRefill();
// Show: that entry's line again, and it alone selected; the time recomputed.
void EditorShowEntry(int32_t index);
// Every line drawn again from the playlist (titles changed), keeping the selection.
void EditorRedrawLines();
// The title back to "Plovex Playlist Editor".
void EditorResetTitle();
// The time text recomputed.
void EditorRecomputeTime();
// While a long add runs: the number of entries so far in place of the time text, painted at once.
void EditorShowAddProgress(int32_t count);

// The size grip's hit test: with the grip's top-left corner (gx, gy) and the window's bottom-right
// corner (wr, wb), (x, y) resizes the window when it lies inside the grip's triangle.
bool EditorGripHit(int x, int y, int gx, int gy, int wr, int wb);

}  // namespace plovex
