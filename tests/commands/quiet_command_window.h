// The base of tests' dispatcher windows that follow a few operations: every other one does what
// the silent window's does.
#pragma once

#include "commands/command_dispatch.h"

namespace plovex {

class QuietCommandWindow : public CommandWindow {
 public:
  void Refresh(int) override {}
  void SetCheck(int, int) override {}
  void ApplyWindowModes() override {}
  void ShowMainMenu() override {}
  void SendTimer(int) override {}
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void DestroyWindow() override {}
  void OpenFiles() override {}
  void OpenLocation() override {}
  int BrowseFolder(std::string*) override { return 0; }
  void CycleForeground() override {}
  void ClearAltTitleBar() override {}
  void NoWindowFor(int) override {}
  void RefillEditor() override {}
};

}  // namespace plovex
