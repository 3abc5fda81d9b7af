/*
 * Keeps the table of secondary windows and drives each through its entry. The shown state lives in
 * the settings, reached through the entry's member pointer, so toggling, button lights, check
 * marks and the restore at start-up all read the same value. SecondaryWindowShown is where that
 * value and the main window are brought into line.
 */
#include "commands/window_registry.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "commands/command_dispatch.h"

namespace plovex {

namespace {

std::vector<SecondaryWindowEntry>& Entries() {
  static std::vector<SecondaryWindowEntry> entries;
  return entries;
}

// The pointer leads into the vector, so it holds only until an entry is added or the table is
// cleared.
SecondaryWindowEntry* Find(int command) {
  for (SecondaryWindowEntry& e : Entries())
    if (e.command == command) return &e;
  return nullptr;
}

}  // namespace

void RegisterSecondaryWindow(const SecondaryWindowEntry& entry) {
  if (entry.window == nullptr) {
    std::fprintf(stderr, "Plovex: the window of command %d was registered without its window\n",
                 entry.command);
    std::abort();
  }
  // Replacing in place keeps one entry per command and its position, which is also the restore
  // order.
  if (SecondaryWindowEntry* old = Find(entry.command))
    *old = entry;
  else
    Entries().push_back(entry);
}

void ClearSecondaryWindows() {
  Entries().clear();
}

const SecondaryWindowEntry* FindSecondaryWindow(int command) {
  return Find(command);
}

int RunSecondaryWindow(int command) {
  SecondaryWindowEntry* e = Find(command);
  if (e == nullptr) return -1;
  if (e->shown == nullptr) return e->window->Open();
  if (settings.*(e->shown) != 0) {
    e->window->Close();
    SecondaryWindowShown(command, false);
    return 0;
  }
  SecondaryWindowShown(command, true);
  const int result = e->window->Open();
  // A window that stays open takes the main window's always-on-top state with it.
  CurrentCommandWindow().ApplyWindowModes();
  return result;
}

void SecondaryWindowShown(int command, bool shown) {
  SecondaryWindowEntry* e = Find(command);
  if (e == nullptr) return;
  if (e->shown != nullptr) settings.*(e->shown) = shown ? 1 : 0;
  CommandWindow& window = CurrentCommandWindow();
  if (e->checkMark) window.SetCheck(command, shown ? 1 : 0);
  if (e->button != MAIN_BUTTON_NONE) window.Refresh(REFRESH_WINDOW_BUTTONS);
}

void RestoreSecondaryWindows() {
  // Goes by index and works on a copy, so the loop stays valid even if opening a window registers
  // another.
  for (size_t i = 0; i < Entries().size(); ++i) {
    SecondaryWindowEntry e = Entries()[i];
    if (e.shown == nullptr || settings.*(e.shown) == 0) continue;
    // RunSecondaryWindow toggles: with the setting still 1 it would close the window. Set to 0
    // first, it takes the opening branch, which sets it back to 1.
    settings.*(e.shown) = 0;
    RunSecondaryWindow(e.command);
  }
}

int WindowButtonLit(MainWindowButton button) {
  // The first entry with this button and a shown setting decides; a dialog has no state to light
  // and is passed over.
  for (const SecondaryWindowEntry& e : Entries())
    if (e.button == button && e.shown != nullptr) return settings.*(e.shown) != 0 ? 1 : 0;
  return 0;
}

int SecondaryWindowCheck(int command) {
  const SecondaryWindowEntry* e = Find(command);
  if (e == nullptr || !e->checkMark || e->shown == nullptr) return -1;
  return settings.*(e->shown) != 0 ? 1 : 0;
}

}  // namespace plovex
