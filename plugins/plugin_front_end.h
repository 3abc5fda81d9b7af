// What the plug-in host asks of the front end that runs. The window implements it
// (ui/main/plugin_front_end_qt.h); without one, modules get parentWindow 0 and faults go unseen.
#pragma once

#include <cstdint>
#include <string>

namespace plovex {

class PluginFrontEnd {
 public:
  virtual ~PluginFrontEnd() = default;

  // Any thread: the main window's X11 window id, or 0; written into every module's parentWindow.
  virtual uintptr_t ParentWindow() = 0;
  // Any thread: tells the user once that a plug-in was turned off (it faulted, hung, or its file
  // was refused): the window shows `text` in a message box (caption "Error", warning icon, no
  // owner) on the UI thread, the terminal prints it as a line; the caller does not wait for it.
  virtual void ReportFault(const std::string& text) = 0;
};

// Without a front end modules get parentWindow 0 and faults go unseen.
class SilentPluginFrontEnd : public PluginFrontEnd {
 public:
  uintptr_t ParentWindow() override { return 0; }
  void ReportFault(const std::string&) override {}
};

// The front end in force, wired by WirePlayer (app/wiring.cpp); null puts the silent default back.
void SetPluginFrontEnd(PluginFrontEnd* frontEnd);
// Any thread.
PluginFrontEnd& CurrentPluginFrontEnd();

}  // namespace plovex
