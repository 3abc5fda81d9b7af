#include "platform/fault_guard.h"

#include <pthread.h>
#include <setjmp.h>

#include <cstdlib>
#include <mutex>

namespace plovex {

namespace {

struct Guard {
  sigjmp_buf env;
  int kinds = 0;
  Guard* outer = nullptr;
};

thread_local Guard* t_guard = nullptr;

// A stack of its own for the handler on each thread that guards calls, so that guarded code that
// runs out of stack (a plug-in's endless recursion) is caught like any other bad access. A thread
// that has one already (a sanitizer's) keeps it.
constexpr size_t ALT_STACK_BYTES = 64 * 1024;

struct AltStack {
  bool checked = false;
  void* owned = nullptr;
  ~AltStack() {
    if (!owned) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    std::free(owned);
  }
};

thread_local AltStack t_altStack;

void EnsureAltStack() {
  AltStack& a = t_altStack;
  if (a.checked) return;
  a.checked = true;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  void* memory = std::malloc(ALT_STACK_BYTES);
  if (!memory) return;
  stack_t mine{};
  mine.ss_sp = memory;
  mine.ss_size = ALT_STACK_BYTES;
  if (sigaltstack(&mine, nullptr) == 0)
    a.owned = memory;
  else
    std::free(memory);
}

int InterruptSignal() {
  return SIGRTMIN + 4;  // glibc keeps the first real-time signals for itself
}

int KindOf(int sig) {
  if (sig == InterruptSignal()) return FAULT_HANG;
  switch (sig) {
    case SIGBUS:
      return FAULT_BUS;
    case SIGSEGV:
      return FAULT_SEGV;
    default:
      return FAULT_ILL_FPE;
  }
}

struct sigaction g_previous[4];
constexpr int SIGNALS[4] = {SIGBUS, SIGSEGV, SIGILL, SIGFPE};

void OnFault(int sig, siginfo_t* info, void* uc) {
  for (Guard* g = t_guard; g; g = g->outer) {
    if (g->kinds & KindOf(sig)) {
      t_guard = g->outer;
      siglongjmp(g->env, sig);
    }
  }
  // An interruption that came after the call returned (or to a guard that does not take it).
  if (sig == InterruptSignal()) return;
  // Not ours: hand it to whoever handled it before, or let it take its default effect.
  for (int i = 0; i < 4; ++i) {
    if (SIGNALS[i] != sig) continue;
    const struct sigaction& p = g_previous[i];
    if ((p.sa_flags & SA_SIGINFO) && p.sa_sigaction) {
      p.sa_sigaction(sig, info, uc);
      return;
    }
    if (p.sa_handler != SIG_DFL && p.sa_handler != SIG_IGN && p.sa_handler) {
      p.sa_handler(sig);
      return;
    }
  }
  signal(sig, SIG_DFL);  // the fault happens again on return, now with its default effect
}

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = OnFault;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(SIGNALS[i], &sa, &g_previous[i]);
    // An interruption that misses its call must not cut a system call of the thread short.
    sa.sa_flags |= SA_RESTART;
    sigaction(InterruptSignal(), &sa, nullptr);
  });
}

}  // namespace

int GuardInterruptSignal() {
  return InterruptSignal();
}

void InterruptGuardedCall(pthread_t thread) {
  Install();
  pthread_kill(thread, InterruptSignal());
}

int CallGuarded(void (*fn)(void*), void* context, int kinds) {
  Install();
  EnsureAltStack();
  Guard g;
  g.kinds = kinds;
  g.outer = t_guard;
  const int sig = sigsetjmp(g.env, 1);
  if (sig != 0) return sig;  // t_guard was restored by the handler
  t_guard = &g;
  fn(context);
  t_guard = g.outer;
  return 0;
}

int CallGuardedQuick(void (*fn)(void*), void* context, int kinds) {
  Install();
  EnsureAltStack();
  Guard g;
  g.kinds = kinds;
  g.outer = t_guard;
  const int sig = sigsetjmp(g.env, 0);
  if (sig != 0) {
    // The handler is installed with SA_NODEFER, but whoever wraps handlers (a sanitizer's
    // runtime) may still block the signal while it runs: unblock it, so the next fault on this
    // thread is caught too. Only this rare path pays for the system call.
    sigset_t caught;
    sigemptyset(&caught);
    sigaddset(&caught, sig);
    pthread_sigmask(SIG_UNBLOCK, &caught, nullptr);
    return sig;
  }
  t_guard = &g;
  fn(context);
  t_guard = g.outer;
  return 0;
}

}  // namespace plovex
