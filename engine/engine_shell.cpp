#include "engine/engine_shell.h"

#include <atomic>

namespace plovex {

namespace {

EngineShell g_silentShell;
std::atomic<EngineShell*> g_shell{&g_silentShell};
ShellTexts g_texts;

}  // namespace

void SetEngineShell(EngineShell* shell) {
  g_shell.store(shell ? shell : &g_silentShell, std::memory_order_release);
}

EngineShell& Shell() {
  return *g_shell.load(std::memory_order_acquire);
}

ShellTexts& CurrentShellTexts() {
  return g_texts;
}

}  // namespace plovex
