// Console control events as signals: closing the console window, logging
// off and shutting down are SIGTERM, Ctrl+C and Ctrl+Break (when they are
// no keys) SIGINT. The handler runs on a thread of its own: it only notes
// the event and wakes the main thread, which acts on it between two files.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "shell/base/signals.h"
#include "shell/base/signals_windows.h"

namespace {

std::atomic<bool> break_is_key{false};
std::atomic<int> break_keys{0};
HANDLE wake_event = nullptr;

void Wake() {
  if (wake_event != nullptr) SetEvent(wake_event);
}

void NoteTermination(int signal_number) {
  NoteTerminationSignal(signal_number);
  Wake();
}

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (break_is_key.load()) {
        break_keys.fetch_add(1);
        Wake();
      } else {
        NoteTermination(SIGINT);
      }
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process as soon as this handler returns (or a
      // few seconds later): keep it waiting while the main thread finishes
      // the file it is writing and ends the run, which ends this thread too.
      NoteTermination(SIGTERM);
      RunTerminationRestoreHook();
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

// An exception nobody catches ends the program without destructors: put the
// console back before the abort.
[[noreturn]] void OnTerminate() {
  RunTerminationRestoreHook();
  std::abort();
}

}  // namespace

void InstallSignalHandlers() {
  if (wake_event == nullptr) wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  std::set_terminate(OnTerminate);
}

// The console's size changes arrive as input events; the console reads them.
bool TakeResizeSignal() { return false; }

int ContinueCount() { return 0; }

int SignalWakeFd() { return -1; }

void DrainSignalWake() {}

void SimulateTerminationSignal(int signal_number) {
  SetPendingTerminationSignal(signal_number);
  if (signal_number != 0) Wake();
}

HANDLE SignalWakeEvent() { return wake_event; }

void SetBreakIsKey(bool is_key) { break_is_key.store(is_key); }

int TakeBreakKeys() { return break_keys.exchange(0); }
