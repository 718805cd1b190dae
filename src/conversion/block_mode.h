// Block mode: a run of consecutive records converted into ELM files in one
// pass, stopped by the end number, the end of the file, the Z key or
// Ctrl+C, or a failure; the screen shows each file written and, at the
// end, a summary line.
#pragma once

#include "shell/startup/program.h"

// Makes the ConversionHandler active, counts the database's records for the
// explanation, asks for the start and end record numbers ("*" at either
// returns at once) and converts records S, S + 1, ... while r <= E - 1 does
// not hold yet. Every failure goes to the handler, which ends the program;
// a termination signal ends it with 128 + the signal after the summary.
void BlockMode(Program& program);
