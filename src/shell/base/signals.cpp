// What both platforms' handlers share: the pending termination, of which
// the first wins, and the hook that puts the terminal back. Everything
// here is a lock-free atomic, so the handlers may call it.
#include "shell/base/signals.h"

#include <atomic>

#include "shell/base/program_end.h"

namespace {

std::atomic<int> pending_termination{0};
std::atomic<void (*)()> restore_hook{nullptr};

static_assert(std::atomic<int>::is_always_lock_free, "signal flags must be lock-free");
static_assert(std::atomic<void (*)()>::is_always_lock_free, "signal flags must be lock-free");

}  // namespace

void NoteTerminationSignal(int signal_number) {
  int expected = 0;
  pending_termination.compare_exchange_strong(expected, signal_number);
}

void RunTerminationRestoreHook() {
  if (auto hook = restore_hook.load()) hook();
}

void CheckTerminationSignal() {
  const int signal_number = pending_termination.load(std::memory_order_relaxed);
  if (signal_number != 0) throw ProgramEnd{128 + signal_number};
}

int PendingTerminationSignal() { return pending_termination.load(); }

void SetTerminationRestoreHook(void (*hook)()) { restore_hook.store(hook); }

void SetPendingTerminationSignal(int signal_number) { pending_termination.store(signal_number); }
