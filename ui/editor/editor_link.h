// The playlist editor's host on the main window: its menu check and editor button, the window
// modes, the title, playback and the add dialogs. The start-up passes it to SetEditorHost.
#pragma once

namespace plovex {

class EditorHost;
EditorHost& MainWindowEditorHost();

}  // namespace plovex
