/*
 * Keeps the process-wide shell seam, built on first call so that other files' static initialisers
 * can reach it, and the shared entry texts.
 */
#include "engine/engine_shell.h"

#include "platform/seam.h"

namespace plovex {

namespace {

Seam<EngineShell, SilentEngineShell>& TheShell() {
  static Seam<EngineShell, SilentEngineShell> seam;
  return seam;
}
ShellTexts g_texts;

}  // namespace

void SetEngineShell(EngineShell* shell) {
  TheShell().Set(shell);
}

EngineShell& Shell() {
  return TheShell().Get();
}

ShellTexts& CurrentShellTexts() {
  return g_texts;
}

}  // namespace plovex
