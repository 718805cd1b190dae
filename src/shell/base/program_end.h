// The ways out of the program, thrown up to main() so that destructors close
// the file slots and restore the terminal. No exit() below main.
#pragma once

// Every end of the run: normal end, stop, fatal failure, break, end of
// redirected input at a key wait, SIGTERM/SIGHUP (128 + signal).
struct ProgramEnd {
  int status;
};

// Ctrl+C at a line prompt, thrown by LineInput after "*Break*" is on the
// screen; the runner closes the files, shows the closing key prompt and ends
// with status 0.
struct BreakRequested {};
