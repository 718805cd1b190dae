// Failure dispatch: the DirectoryHandler, the stop report, the closing key
// prompt and the one-line report on standard error. A failing operation
// raises; the step that contains it is a resume point that hands the
// failure to the active handler.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/startup/program.h"
#include "textconv/error_code.h"

class Console;

// The rule lines of the handlers' messages, each a whole printed line.
inline const std::string kLongRule(64, '_');
inline const std::string kShortRule(63, '_');
inline const std::string kWideRule(65, '_');
inline const std::string kDashRule(64, '-');

// Makes `handler` the one that receives failures (nullptr: none); clears
// any pending state.
void MakeActive(Program& program, FailureHandler handler);

// Runs the active handler for `failure`. Returns when the handler continues
// after the failed step; every other verdict (stop, end, fatal) ends the
// program by throwing ProgramEnd.
void HandleFailure(Program& program, const RaisedError& failure);

// One step of a routine: a failure inside it goes to the active handler and,
// when the handler continues, the routine goes on after the step.
template <typename Step>
void ResumePoint(Program& program, Step&& step) {
  try {
    step();
  } catch (const RaisedError& failure) {
    HandleFailure(program, failure);
  }
}

// The handler of directory set-up and the database check: drive and path
// blocks that continue, the settings file that ended early thrown away,
// the starting-data block, and for any other code its message and the stop.
Verdict DirectoryHandler(Program& program, const RaisedError& failure);

// The handlers' message blocks: each text a printed line.
void PrintLines(Console& console, std::initializer_list<std::string_view> lines);

// Dash rule, empty line, "Incorrect Starting Data Please Try Again...could
// be negative values?", empty line, wide rule.
void PrintStartingDataBlock(Console& console);

// "vantrel: " + the code's message + " (error N)" + ": " + the detail when
// there is one: "vantrel: Disk full (error 61): /tmp/x/elm/433.elm".
std::string FailureLineText(const RaisedError& failure);

// FailureLineText to the program's failure log, if it has one, once what
// the screen holds so far is out (so that a log shared with standard output
// reads in order).
void WriteFailureLine(Program& program, const RaisedError& failure);

// "STOP" (is_stop) or a code's message, the location line, CloseAll, the
// closing key prompt when both streams are the console, then ProgramEnd
// with 1 (stop) or 255 (fatal).
[[noreturn]] void StopReport(Program& program, std::string_view message, bool is_stop);

// The stop report of a failure nothing can take: the code's message, its
// location "1A07:1000" plus the code in hexadecimal, status 255; its line
// on standard error.
[[noreturn]] void FatalFailure(Program& program, const RaisedError& failure);

// "Press any key to return to system" and its key wait, unless a standard
// stream is redirected.
void ClosingKeyPrompt(Program& program);
