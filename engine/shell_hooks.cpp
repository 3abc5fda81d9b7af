/*
 * Keeps the process-wide hook table and the current entry's texts, and forwards engine calls to
 * the shell. Each wrapper tests its pointer, then passes the table's context as the first
 * argument, so an empty hook makes the call do nothing. There is no lock here: the table has to be
 * in place before a decode thread can call in.
 */
#include "engine/shell_hooks.h"

namespace plovex {

namespace {

ShellHooks g_hooks;
ShellTexts g_texts;

}  // namespace

void SetShellHooks(const ShellHooks& hooks) {
  g_hooks = hooks;
}
const ShellHooks& CurrentShellHooks() {
  return g_hooks;
}
// The reference is writable and leads to the one shared record, so a change made through it shows
// to every later reader.
ShellTexts& CurrentShellTexts() {
  return g_texts;
}

void ShellDrawPlayIndicator(int state) {
  if (g_hooks.drawPlayIndicator) g_hooks.drawPlayIndicator(g_hooks.context, state);
}
void ShellDrawStreamInfo(int kbps, int khz) {
  if (g_hooks.drawStreamInfo) g_hooks.drawStreamInfo(g_hooks.context, kbps, khz);
}
void ShellDrawIndicators(int channels) {
  if (g_hooks.drawIndicators) g_hooks.drawIndicators(g_hooks.context, channels);
}
void ShellDrawSongTitle(int seconds) {
  if (g_hooks.drawSongTitle) g_hooks.drawSongTitle(g_hooks.context, seconds);
}
void ShellResetPositionSlider() {
  if (g_hooks.resetPositionSlider) g_hooks.resetPositionSlider(g_hooks.context);
}
void ShellShowStopped() {
  if (g_hooks.showStopped) g_hooks.showStopped(g_hooks.context);
}
// The hook gets a pointer into text, valid only while the caller's string lives; a hook that needs
// it later must copy it.
void ShellSetCaption(const std::string& text) {
  if (g_hooks.setCaption) g_hooks.setCaption(g_hooks.context, text.c_str());
}
void ShellWaitCursor(int on) {
  if (g_hooks.waitCursor) g_hooks.waitCursor(g_hooks.context, on);
}
void ShellMessageBox(const std::string& text, const char* caption, int icon, int ownedByMain) {
  if (g_hooks.messageBox)
    g_hooks.messageBox(g_hooks.context, text.c_str(), caption, icon, ownedByMain);
}
void ShellPostMessage(int message, intptr_t wParam, intptr_t lParam) {
  if (g_hooks.postMessage) g_hooks.postMessage(g_hooks.context, message, wParam, lParam);
}
void ShellSetTimer(int id, int ms) {
  if (g_hooks.setTimer) g_hooks.setTimer(g_hooks.context, id, ms);
}
void ShellKillTimer(int id) {
  if (g_hooks.killTimer) g_hooks.killTimer(g_hooks.context, id);
}
void ShellSetVisTimer(int mode) {
  if (g_hooks.setVisTimer) g_hooks.setVisTimer(g_hooks.context, mode);
}
void ShellRefreshPlaylistEditor() {
  if (g_hooks.refreshPlaylistEditor) g_hooks.refreshPlaylistEditor(g_hooks.context);
}
// Without a hook the answer is 0, which reads as no Escape, so the start goes on.
int ShellPollEscape() {
  return g_hooks.pollEscape ? g_hooks.pollEscape(g_hooks.context) : 0;
}

}  // namespace plovex
