// Failure dispatch: the two error handlers, the stop report and the closing
// key prompt. A failing operation raises; the step that contains it is a
// resume point that hands the code to the active handler.
#pragma once

#include <string_view>

#include "shell/program.h"
#include "textconv/error_code.h"

// Makes `handler` the one that receives failures; clears any pending state.
void MakeActive(Program& program, ActiveHandler handler);

// Runs the active handler for `code`. Returns when the handler continues
// after the failed step; every other verdict (stop, normal end, fatal) ends
// the program by throwing ProgramEnd.
void HandleFailure(Program& program, ErrorCode code);

// One step of a routine: a failure inside it goes to the active handler and,
// when the handler continues, the routine goes on after the step.
template <typename Step>
void ResumePoint(Program& program, Step&& step) {
  try {
    step();
  } catch (const RaisedError& failure) {
    HandleFailure(program, failure.code);
  }
}

// "STOP" (is_stop) or a code's message, the location line, CloseAll, the
// closing key prompt when both streams are the console, then ProgramEnd
// with 0 (stop) or 255 (fatal).
[[noreturn]] void StopReport(Program& program, std::string_view message, bool is_stop);

// The stop report of a failure nothing can take: the code's message, its
// location "1A07:1000" plus the code in hexadecimal, status 255.
[[noreturn]] void FatalFailure(Program& program, ErrorCode code);

// "Press any key to return to system" and its key wait, unless a standard
// stream is redirected.
void ClosingKeyPrompt(Program& program);
