// Block mode: a run of consecutive records converted into ELM files in one
// pass, stopped by the end number, the end of the file, an epoch year of 0,
// the Z key or Ctrl+C.
#pragma once

#include "shell/program.h"

// Makes the ConversionHandler active, asks for the start and end record
// numbers ("*" at either returns at once) and converts records S, S + 1, ...
// while r <= E - 1 does not hold yet. Every failure goes to the handler,
// which ends the program.
void BlockMode(Program& program);
