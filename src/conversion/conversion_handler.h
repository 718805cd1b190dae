// The ConversionHandler: the messages of a failure in the main menu, a
// search or a block run, each followed by the stop, but for a database
// gone missing, which ends the run without the report.
#pragma once

#include "shell/startup/program.h"
#include "textconv/error_code.h"

// Prints the block for the failure's code and returns what follows: kEnd
// for 53, kStop for every other code. Code 5 (the database's content is not
// what the conversion reads) adds the failure's detail, the record and what
// was wrong with it, as one more line. Never continues.
Verdict ConversionHandler(Program& program, const RaisedError& failure);
