// The main window's own commands for window tests, except those that would open a modal dialog
// or menu, or end the test's application.
#pragma once

#include "commands/command_dispatch.h"
#include "ui/main/main_window.h"

namespace plovex {

struct NoModalCommands : SilentCommandWindow {
  void Refresh(int what) override { MainWindowCommands().Refresh(what); }
  void SetCheck(int id, int checked) override { MainWindowCommands().SetCheck(id, checked); }
  void ApplyWindowModes() override { MainWindowCommands().ApplyWindowModes(); }
  void SendTimer(int id) override { MainWindowCommands().SendTimer(id); }
  void SetTimer(int id, int ms) override { MainWindowCommands().SetTimer(id, ms); }
  void KillTimer(int id) override { MainWindowCommands().KillTimer(id); }
  void CycleForeground() override { MainWindowCommands().CycleForeground(); }
  void ClearAltTitleBar() override { MainWindowCommands().ClearAltTitleBar(); }
};

}  // namespace plovex
