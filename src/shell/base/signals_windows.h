// The console's control events on Windows, and what the console and the
// redirected streams need of them beside signals.h.
#pragma once

#include <windows.h>

// Set when a termination event arrives (and for SimulateTerminationSignal):
// a wait on the console input or on a pipe waits on it too and returns
// early. Auto-reset: one wait consumes it. Null before
// InstallSignalHandlers.
HANDLE SignalWakeEvent();

// While the console's own keys are read (processed input off), Ctrl+Break,
// which the console always turns into an event, is a key at a prompt as
// Ctrl+C is: the handler counts it instead of ending the run.
void SetBreakIsKey(bool is_key);
// Ctrl+Break presses counted since the last call.
int TakeBreakKeys();
