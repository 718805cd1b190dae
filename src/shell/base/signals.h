// Termination and resize signals: the handlers only note the signal; the
// program acts on it at its next console operation, never inside a file.
#pragma once

// SIGTERM, SIGHUP, SIGQUIT and SIGINT end the run (SIGINT and SIGQUIT from
// the keyboard only reach a program whose input is not a terminal in raw
// mode); SIGWINCH marks a resize. No SA_RESTART, so a blocking read returns
// early with EINTR. SIGSEGV, SIGBUS, SIGABRT, SIGFPE and SIGILL put the
// terminal back (the restore hook) and then end the program as they would
// have.
void InstallSignalHandlers();

// Throws ProgramEnd{128 + signal} when a termination signal has arrived.
// One atomic load when none has.
void CheckTerminationSignal();

// The pending termination signal, 0 when none.
int PendingTerminationSignal();

// True once after each SIGWINCH.
bool TakeResizeSignal();

// SIGTSTP puts the terminal back (through the restore hook) and stops the
// program as usual; SIGCONT counts here. A terminal compares the count
// with the last it saw to enter raw mode again and redraw everything.
int ContinueCount();

// A descriptor that becomes readable when any of these signals arrives
// (-1 before InstallSignalHandlers). A key wait polls it beside its input,
// so a signal that comes just before the wait still ends the wait. Readers
// call DrainSignalWake() once it is readable.
int SignalWakeFd();
void DrainSignalWake();

// Called from the signal handler when a termination signal arrives (before
// the program gets to act on it) or a fatal one: must be async-signal-safe. The terminal
// puts its modes back with it, so a program killed right after still
// leaves a usable terminal. nullptr removes it.
void SetTerminationRestoreHook(void (*hook)());

// For tests: behaves as if `signal_number` had just arrived (0 clears).
void SimulateTerminationSignal(int signal_number);

// For the platforms' handlers (signals_posix.cpp, signals_windows.cpp),
// async-signal-safe: the first termination noted is the one the run ends
// with; the restore hook run if one is set; the flag set outright (the
// simulation, 0 clears).
void NoteTerminationSignal(int signal_number);
void RunTerminationRestoreHook();
void SetPendingTerminationSignal(int signal_number);
