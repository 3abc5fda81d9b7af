// A fault guard: runs a call so that a fault of the chosen kinds on this thread (a read from a
// mapped file that was cut short, a plug-in's bad access) returns to the caller instead of ending
// the process. The guarded code is left by a long jump: it must hold no lock and own nothing that
// needs cleaning up at the moment it faults.
#pragma once

#include <pthread.h>

#include <csignal>

namespace plovex {

enum : int {
  FAULT_BUS = 1,      // SIGBUS: a mapped file shrank under the reader
  FAULT_SEGV = 2,     // SIGSEGV
  FAULT_ILL_FPE = 4,  // SIGILL, SIGFPE
  FAULT_HANG = 8,     // InterruptGuardedCall: a watchdog gave the guarded call up
};

// The signal InterruptGuardedCall sends; a guarded call it ends returns this number.
int GuardInterruptSignal();
// Ends the guarded call that `thread` is running, when that guard takes FAULT_HANG: the call
// returns GuardInterruptSignal() as if it had faulted. A thread in no such guard ignores it.
void InterruptGuardedCall(pthread_t thread);

// Calls fn(context) under the guard; returns 0, or the signal number of the fault it caught.
// Guards nest; a fault of a kind not chosen has its default effect.
int CallGuarded(void (*fn)(void* context), void* context, int kinds);
// The same without saving and restoring the signal mask: no system call, so cheap enough for a
// call per granule on the decode thread. The guarded code must leave the signal mask alone.
int CallGuardedQuick(void (*fn)(void* context), void* context, int kinds);

}  // namespace plovex
