// The Linux-side command line: --help and --version answer and end; every
// other argument list starts the program as usual.
#pragma once

#include <optional>

// Prints the help or version text to standard output and returns the exit
// status (0) for "--help"/"--version" alone; otherwise returns nullopt and
// prints nothing.
std::optional<int> AnswerCommandLine(int argc, char** argv);
