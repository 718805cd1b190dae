// Signal flags and the handlers that set them.
#include "shell/base/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>


namespace {

std::atomic<bool> pending_resize{false};
std::atomic<int> continue_count{0};

// The self-pipe: the handler writes a byte, a waiting poll sees it.
int wake_read_fd = -1;
int wake_write_fd = -1;

void Wake() {
  if (wake_write_fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_write_fd, &byte, 1);  // full pipe: already awake
  }
}

static_assert(std::atomic<int>::is_always_lock_free, "signal flags must be lock-free");

extern "C" void OnTermination(int signal_number) {
  NoteTerminationSignal(signal_number);
  RunTerminationRestoreHook();
  Wake();
}

extern "C" void OnResize(int) {
  pending_resize.store(true);
  Wake();
}

void Install(int signal_number, void (*handler)(int));

// The terminal in its own modes while the program is stopped. The stop is
// the default action, taken here and now (unblocked, so raise() returns
// only once the program is continued); in an orphaned process group the
// system ignores it and raise() returns at once. Either way the terminal
// goes back to raw mode afterwards.
extern "C" void OnStop(int) {
  RunTerminationRestoreHook();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  Install(SIGTSTP, OnStop);
  continue_count.fetch_add(1);
  Wake();
}

extern "C" void OnContinue(int) {
  continue_count.fetch_add(1);
  Wake();
}

// A signal that means the program itself went wrong (a bad access, an
// abort, a bad instruction) cannot wait for the next file: the terminal
// gets its modes back here, with async-signal-safe calls only, and the
// signal's own action ends the program (the handler was reset on entry,
// and returning re-runs the faulting instruction or delivers the raised
// signal). On its own stack, so that a stack overflow gets here too.
extern "C" void OnFatal(int signal_number) {
  RunTerminationRestoreHook();
  raise(signal_number);
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

// Big enough for the restore hook's two calls; static, as the handler may
// run when the program's stack has no room left.
alignas(16) char fatal_stack[64 * 1024];

void InstallFatal(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = OnFatal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  sigaction(signal_number, &action, nullptr);
}

// An exception nobody catches ends the program without destructors: put the
// terminal back before the abort.
[[noreturn]] void OnTerminate() {
  RunTerminationRestoreHook();
  std::abort();
}

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read must wake up
  sigaction(signal_number, &action, nullptr);
}

// A termination signal that was ignored when the program started stays
// ignored: `nohup` ignores SIGHUP, and a shell ignores SIGINT and SIGQUIT
// for the jobs it starts in the background, so that those signals do not
// end what the user asked to keep running.
void InstallUnlessIgnored(int signal_number, void (*handler)(int)) {
  struct sigaction current = {};
  if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  Install(signal_number, handler);
}

}  // namespace

void InstallSignalHandlers() {
  if (wake_read_fd < 0) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      wake_read_fd = fds[0];
      wake_write_fd = fds[1];
    }
  }
  InstallUnlessIgnored(SIGTERM, OnTermination);
  InstallUnlessIgnored(SIGHUP, OnTermination);
  InstallUnlessIgnored(SIGINT, OnTermination);
  // Its default would leave a core and a terminal in raw mode; the run
  // ends between two files as for SIGTERM.
  InstallUnlessIgnored(SIGQUIT, OnTermination);
  stack_t alternate = {};
  alternate.ss_sp = fatal_stack;
  alternate.ss_size = sizeof fatal_stack;
  sigaltstack(&alternate, nullptr);
  for (int signal_number : kFatalSignals) InstallFatal(signal_number);
  Install(SIGWINCH, OnResize);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  // A closed output pipe shows as EPIPE on the write, not as a death that
  // would leave a terminal in raw mode.
  signal(SIGPIPE, SIG_IGN);
  std::set_terminate(OnTerminate);
}

bool TakeResizeSignal() {
  if (!pending_resize.load(std::memory_order_relaxed)) return false;
  return pending_resize.exchange(false);
}

int ContinueCount() { return continue_count.load(std::memory_order_relaxed); }

void SimulateTerminationSignal(int signal_number) { SetPendingTerminationSignal(signal_number); }

int SignalWakeFd() { return wake_read_fd; }

void DrainSignalWake() {
  char bytes[64];
  while (wake_read_fd >= 0 && ::read(wake_read_fd, bytes, sizeof bytes) > 0) {
  }
}
